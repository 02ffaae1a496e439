#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BrimbleUI {

// Reader of a skin package: a stream of entries (flag byte, name length, name, data length,
// data; little-endian 32-bit lengths) after a 32-bit entry count, read through zlib's gzip file
// functions so the package may be stored compressed or plain. There is no directory: every
// read scans from the start.
class FileSystem {
public:
    FileSystem() = default;
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // `path` is UTF-8. False (with a log line) when the package cannot be opened.
    bool Open(const std::string& path);
    void Close();

    // Fills `data` with the bytes of the first entry whose name equals `name` ignoring ASCII
    // case. False when the entry is missing or the package is damaged before its end.
    bool ReadFile(const std::string& name, std::vector<char>& data);

private:
    enum class Read { Ok, End, Error };
    enum class Name { Match, Other, Damaged };
    Read ReadBytes(void* target, std::uint32_t count);
    Read ReadUint32(std::uint32_t& value);
    bool Skip(std::uint32_t count);
    bool ReadData(std::uint32_t length, std::vector<char>& data);
    Name ReadName(std::uint32_t nameLength, const std::string& wanted);
    void LogDamage(const char* what);

    gzFile m_file = nullptr;
    std::string m_path;
};

} // namespace BrimbleUI
