#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pollwick {

// A read-only INI file as the report settings are written: "[section]" headers and
// "key=value" lines; ';' starts a comment line. Section and key names match without regard to
// case, the first match wins, values are trimmed and lose one pair of enclosing quotes.
class IniFile {
public:
    // Reads the file at `path`; a missing, unreadable or implausibly large file reads as empty.
    static IniFile Load(const std::string& path);
    static IniFile Parse(const std::string& text);

    // The value of `key`, or nothing when the section or key is missing.
    std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
    // The leading decimal integer of the value (0 when it has none), or `fallback` when the key
    // is missing or its value empty.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Section> m_sections;
};

} // namespace pollwick
