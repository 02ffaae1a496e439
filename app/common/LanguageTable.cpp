/*
 * Holds a map from key to text that Parse fills, and that Find, CopyText and Translate only read.
 * LoadFile empties the map and parses a whole file read as raw bytes. Parse called on its own adds
 * to what is already there and overwrites repeated keys.
 */
#include "app/common/LanguageTable.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace quarrow {
namespace {

// Lookups go through a buffer of this size, so a longer value is never shown.
constexpr size_t kLookupBuffer = 1024;

// Strips the six whitespace characters that isspace accepts in the C locale; an empty or all-blank
// view gives an empty view.
std::string_view Trim(std::string_view text) {
    const char* kBlank = " \n\t\v\r\f";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

} // namespace

void LanguageTable::Parse(std::string_view text) {
    std::string* continued = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line needs no line feed. With none left, the rest becomes empty and the loop
        // ends. A "\r" before the line feed is dropped later by Trim.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        const bool blank = Trim(line).empty();
        const size_t comment = line.find('#');
        // A line holding only a comment neither continues a value nor ends one, because it is not
        // blank. So "a = 1", "# note", "2" gives a the value "1\n2".
        const bool commentOnly = !blank && Trim(line.substr(0, comment)).empty();
        if (comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            const std::string key(Trim(line.substr(0, equals)));
            // operator[] creates the key or reuses it. The pointer kept in continued stays valid,
            // because std::map never moves its elements when others are inserted.
            std::string& value = m_values[key];
            value = std::string(Trim(line.substr(equals + 1)));
            continued = &value;
        } else if (blank) {
            continued = nullptr;
        } else if (continued != nullptr && !commentOnly) {
            continued->push_back('\n');
            continued->append(Trim(line));
        }
    }
}

bool LanguageTable::LoadFile(const std::string& path) {
    m_values.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    Parse(content.str());
    return true;
}

const std::string* LanguageTable::Find(const std::string& key) const {
    const auto found = m_values.find(key);
    return found != m_values.end() ? &found->second : nullptr;
}

bool LanguageTable::CopyText(const char* key, char* buffer, int bufferSize) const {
    if (key == nullptr || buffer == nullptr || bufferSize < 1) {
        return false;
    }
    const std::string* value = Find(key);
    // The terminator must fit as well: a 5-byte value needs a bufferSize of 6 or more.
    if (value == nullptr || value->size() + 1 > static_cast<size_t>(bufferSize)) {
        return false;
    }
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return true;
}

std::string LanguageTable::Translate(const char* key, const char* fallback) const {
    const std::string* value = key != nullptr ? Find(key) : nullptr;
    // A value of 1024 bytes or more also gives the fallback, and so does a null key.
    if (value == nullptr || value->size() + 1 > kLookupBuffer) {
        return fallback;
    }
    return *value;
}

} // namespace quarrow
