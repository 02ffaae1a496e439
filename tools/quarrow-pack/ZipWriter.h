#pragma once

#include <string>

namespace quarrowpack {

// Writes a ZIP archive of deflated members. The archive appears at its path only when Close
// succeeds (it is written under a temporary name and renamed), so a failed run never leaves a
// half-written package in place of a good one. Member times are fixed: the same members give
// the same archive bytes.
class ZipWriter {
public:
    explicit ZipWriter(std::string path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Member names are written as given.
    bool Add(const std::string& name, const std::string& bytes);
    bool Close();

private:
    std::string m_path;
    std::string m_temporary;
    void* m_zip = nullptr;
    bool m_failed = false;
};

} // namespace quarrowpack
