#include "ui/resources/FileSystem.h"

#include "ui/resources/UiLog.h"

#include <algorithm>
#include <cstdio>

namespace BrimbleUI {

namespace {

// Data is read in slices so that a damaged length costs no more memory than the bytes that are
// really there.
constexpr std::uint32_t kReadSlice = 1u << 20;

std::uint32_t FromLittleEndian(const unsigned char bytes[4]) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

FileSystem::~FileSystem() {
    Close();
}

bool FileSystem::Open(const std::string& path) {
    Close();
    // The compression level is meaningless for reading; the mode is what the packages were
    // always opened with.
    m_file = gzopen(path.c_str(), "rb9");
    if (m_file == nullptr) {
        UiLog("cannot open skin package \"%s\"", path.c_str());
        return false;
    }
    m_path = path;
    return true;
}

void FileSystem::Close() {
    if (m_file != nullptr) {
        gzclose(m_file);
        m_file = nullptr;
    }
}

bool FileSystem::ReadFile(const std::string& name, std::vector<char>& data) {
    data.clear();
    if (m_file == nullptr || gzseek(m_file, 0, SEEK_SET) != 0) {
        return false;
    }
    std::uint32_t count = 0;
    if (ReadUint32(count) != Read::Ok) {
        LogDamage("no entry count");
        return false;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        unsigned char flag = 0;
        std::uint32_t nameLength = 0;
        if (ReadBytes(&flag, 1) != Read::Ok || ReadUint32(nameLength) != Read::Ok) {
            LogDamage("entry header cut short");
            return false;
        }
        const Name found = ReadName(nameLength, name);
        std::uint32_t dataLength = 0;
        if (found == Name::Damaged || ReadUint32(dataLength) != Read::Ok) {
            LogDamage("entry header cut short");
            return false;
        }
        if (found == Name::Match) {
            if (!ReadData(dataLength, data)) {
                LogDamage("entry data cut short");
                data.clear();
                return false;
            }
            return true;
        }
        // An entry with a nonzero flag has no data bytes after its length.
        if (flag == 0 && !Skip(dataLength)) {
            LogDamage("cannot skip entry data");
            return false;
        }
    }
    return false;
}

FileSystem::Read FileSystem::ReadBytes(void* target, std::uint32_t count) {
    auto* bytes = static_cast<char*>(target);
    while (count > 0) {
        const unsigned slice = std::min(count, kReadSlice);
        const int got = gzread(m_file, bytes, slice);
        if (got < 0) {
            return Read::Error;
        }
        if (got == 0) {
            return Read::End;
        }
        bytes += got;
        count -= static_cast<std::uint32_t>(got);
    }
    return Read::Ok;
}

FileSystem::Read FileSystem::ReadUint32(std::uint32_t& value) {
    unsigned char bytes[4];
    const Read result = ReadBytes(bytes, sizeof bytes);
    if (result == Read::Ok) {
        value = FromLittleEndian(bytes);
    }
    return result;
}

bool FileSystem::Skip(std::uint32_t count) {
    // Seeking forward in a gzip stream decompresses up to the target; a target past the end
    // shows up as a short read of the next header.
    return count == 0 || gzseek(m_file, static_cast<z_off_t>(count), SEEK_CUR) >= 0;
}

bool FileSystem::ReadData(std::uint32_t length, std::vector<char>& data) {
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t slice = std::min(length - done, kReadSlice);
        data.resize(static_cast<size_t>(done) + slice);
        if (ReadBytes(data.data() + done, slice) != Read::Ok) {
            return false;
        }
        done += slice;
    }
    return true;
}

FileSystem::Name FileSystem::ReadName(std::uint32_t nameLength, const std::string& wanted) {
    // Only a name of the wanted length can match, so no other name is ever held in memory.
    if (nameLength != wanted.size()) {
        return Skip(nameLength) ? Name::Other : Name::Damaged;
    }
    std::string stored(nameLength, '\0');
    if (ReadBytes(stored.data(), nameLength) != Read::Ok) {
        return Name::Damaged;
    }
    // Names are compared ignoring the case of ASCII letters; other bytes must be equal.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::uint32_t i = 0; i < nameLength; ++i) {
        if (lower(stored[i]) != lower(wanted[i])) {
            return Name::Other;
        }
    }
    return Name::Match;
}

void FileSystem::LogDamage(const char* what) {
    int code = Z_OK;
    const char* detail = gzerror(m_file, &code);
    UiLog("skin package \"%s\" is damaged: %s%s%s", m_path.c_str(), what, code != Z_OK ? ": " : "",
          code != Z_OK ? detail : "");
}

} // namespace BrimbleUI
