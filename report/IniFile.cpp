/*
 * Reads settings files of "[section]" headers and "key=value" lines and answers lookups by section
 * and key. Load reads the file with a 1 MiB cap and hands the text to Parse, which keeps sections
 * and entries in file order. GetString and GetInt match names without regard to ASCII case.
 */
#include "IniFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace pollwick {
namespace {

// Settings files are a few lines; anything larger is not one.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

std::string Trim(const std::string& text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // Scans back only as far as `begin`, so an all-space line yields an empty string rather than a
    // reversed range.
    const auto end =
        std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return {begin, end};
}

std::string Unquote(const std::string& value) {
    // Removes one pair of matching quotes, so "'abc'" gives abc, while a value that opens with one
    // quote and closes with the other is kept as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
    // Reading one byte past the limit tells a file of exactly 1 MiB apart from a larger one, which
    // yields an empty IniFile.
    in.read(text.data(), kMaxFileBytes + 1);
    if (in.gcount() > kMaxFileBytes) {
        return {};
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return Parse(text);
}

IniFile IniFile::Parse(const std::string& text) {
    IniFile file;
    // Skips a UTF-8 byte-order mark; Trim later removes the '\r' of CRLF line ends.
    std::istringstream lines(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            // A header without ']' takes the rest of the line as its name, so "[Net" names the
            // section "Net".
            const size_t close = line.find(']');
            file.m_sections.push_back(
                {Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                 {}});
            continue;
        }
        const size_t equals = line.find('=');
        // Entries before the first section header have nowhere to go and are dropped.
        if (equals == std::string::npos || file.m_sections.empty()) {
            continue;
        }
        file.m_sections.back().entries.emplace_back(Trim(line.substr(0, equals)),
                                                    Unquote(Trim(line.substr(equals + 1))));
    }
    return file;
}

std::optional<std::string> IniFile::GetString(const std::string& section,
                                              const std::string& key) const {
    // A repeated section or key is never merged: the first match in file order wins.
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const Section& s) { return SameName(s.name, section); });
    if (found == m_sections.end()) {
        return std::nullopt;
    }
    for (const auto& [name, value] : found->entries) {
        if (SameName(name, key)) {
            return value;
        }
    }
    return std::nullopt;
}

int32_t IniFile::GetInt(const std::string& section, const std::string& key,
                        int32_t fallback) const {
    const auto value = GetString(section, key);
    if (!value || value->empty()) {
        return fallback;
    }
    size_t i = 0;
    const bool negative = (*value)[0] == '-';
    if (negative || (*value)[0] == '+') {
        i = 1;
    }
    int64_t number = 0;
    // Parsing stops at the first non-digit, so "12abc" gives 12, while "abc" or "-" gives 0 rather
    // than the fallback.
    for (; i < value->size() && std::isdigit(static_cast<unsigned char>((*value)[i])); ++i) {
        // Capping at 2147483648 stops the product from growing, yet still lets "-2147483648" reach
        // the minimum after negation; "99999999999" is clamped to 2147483647.
        number = std::min<int64_t>(number * 10 + ((*value)[i] - '0'),
                                   int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    number = negative ? -number : number;
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace pollwick
