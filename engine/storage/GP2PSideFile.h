#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TZK::P2P {

// Whole-file I/O of a resume record. A record is never rewritten in place: the new bytes go to
// "<path>.tmp", which is then renamed over the old record, so that a crash, a full disk or a
// failing write leaves either the old record or the new one, never a torn mix.
class GP2PSideFile {
public:
    // Replaces the file at strPath with the bytes. On failure the old file is untouched, the
    // temporary file is removed and errno tells why (ENOSPC for a full disk).
    static bool Replace(const std::string& strPath, const std::vector<uint8_t>& bytes);

    // Reads the first nMaxBytes bytes (fewer when the file is shorter). False when the file
    // cannot be opened or read.
    static bool Read(const std::string& strPath, size_t nMaxBytes, std::vector<uint8_t>& bytes);

    static std::string TempPath(const std::string& strPath) { return strPath + ".tmp"; }
};

} // namespace TZK::P2P
