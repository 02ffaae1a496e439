#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A private folder under $TMPDIR (or /tmp) that is removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "quarrow-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Whole-file helpers for fixtures.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Deterministic pseudo-random bytes for fixtures (same seed, same bytes).
std::string RandomBytes(size_t size, unsigned seed);

} // namespace testsupport
