/*
 * Writes a zip archive through minizip into a temporary file beside the target. Close renames it
 * onto the target only if every member was added and the archive closed cleanly; otherwise Close
 * or the destructor deletes it.
 */
#include "ZipWriter.h"

#include <minizip/zip.h>

#include <cstdio>

#include <unistd.h>

namespace quarrowpack {

// The temporary name adds the process id, as in Config.zip.tmp1234, so runs in different processes
// use different files.
ZipWriter::ZipWriter(std::string path)
    : m_path(std::move(path)), m_temporary(m_path + ".tmp" + std::to_string(getpid())) {
    m_zip = zipOpen64(m_temporary.c_str(), APPEND_STATUS_CREATE);
}

ZipWriter::~ZipWriter() {
    if (m_zip != nullptr) {
        zipClose(m_zip, nullptr);
        std::remove(m_temporary.c_str());
    }
}

bool ZipWriter::Add(const std::string& name, const std::string& bytes) {
    if (m_zip == nullptr || m_failed) {
        return false;
    }
    zip_fileinfo info{};
    // Every member gets the same fixed date instead of the current time.
    info.tmz_date.tm_year = 2000;
    info.tmz_date.tm_mday = 1;
    const bool ok =
        zipOpenNewFileInZip64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_BEST_COMPRESSION,
                              bytes.size() >= 0xFFFFFFFFu) == ZIP_OK &&
        zipWriteInFileInZip(m_zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
        zipCloseFileInZip(m_zip) == ZIP_OK;
    // m_failed stays set once an Add fails, so Close discards the archive.
    m_failed = m_failed || !ok;
    return ok;
}

bool ZipWriter::Close() {
    if (m_zip == nullptr) {
        return false;
    }
    const bool closed = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    if (!closed || m_failed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        std::remove(m_temporary.c_str());
        return false;
    }
    return true;
}

} // namespace quarrowpack
