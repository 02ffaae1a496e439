#pragma once

// The program's language table: user-visible texts by key, read from the language file
// "tipsconfig.ini" (UTF-8). Every lookup carries a built-in English text that stands in for a
// key the table does not hold.
//
// Thread rules: load the table once on the main thread before any other thread reads it; after
// that lookups are read-only and may run on any thread (the engine asks from its own).

#include <map>
#include <string>
#include <string_view>

namespace quarrow {

class LanguageTable {
public:
    // Parses the text of a language file: "key = value" lines, "#" starts a comment, a line
    // without "=" that follows a key continues its value (joined with a line feed), a blank line
    // or a line with "=" ends it, and a repeated key replaces the earlier value.
    void Parse(std::string_view text);
    // Parse of the file's content; false (and an empty table) when it cannot be read.
    bool LoadFile(const std::string& path);

    // The value of `key`, or nothing.
    const std::string* Find(const std::string& key) const;
    // Copies the value with its terminator into the buffer; false when the key is absent or the
    // value with its terminator does not fit.
    bool CopyText(const char* key, char* buffer, int bufferSize) const;
    // The value of `key` when it is present and shorter than 1024 bytes, else `fallback`.
    std::string Translate(const char* key, const char* fallback) const;

private:
    std::map<std::string, std::string> m_values;
};

} // namespace quarrow
