/*
 * Parses JSON text into a JsonValue tree with a recursive-descent Parser that walks a string_view
 * by index. Value dispatches on the first non-blank character to Object, Array, String, the
 * literals or strtod, and each of these advances the shared cursor m_at past what it consumed. The
 * containers recurse into Value with the depth raised by one. Document succeeds only if the whole
 * text, apart from trailing blanks, forms one value, and ParseJson turns any failure into nullopt.
 */
#include "JsonReader.h"

#include <cstdlib>

namespace uitest {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    bool Document(JsonValue& value) {
        if (!Value(value, 0)) {
            return false;
        }
        SkipBlanks();
        // Trailing non-blank text, as in "1 2", rejects the whole document.
        return m_at == m_text.size();
    }

private:
    static constexpr int kDeepest = 64;

    void SkipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\t')) {
            ++m_at;
        }
    }

    bool Take(char c) {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Unlike Take, Word skips no blanks and matches only the exact characters at the cursor.
    bool Word(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        return true;
    }

    bool Value(JsonValue& value, int depth) {
        SkipBlanks();
        // depth counts the containers above this value; anything nested more than 64 levels below
        // the top value fails, which bounds the recursion.
        if (m_at >= m_text.size() || depth > kDeepest) {
            return false;
        }
        const char c = m_text[m_at];
        if (c == '{') {
            return Object(value, depth);
        }
        if (c == '[') {
            return Array(value, depth);
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Bool;
            // Both words are tried at the same cursor, so the first character tells which one
            // matched.
            value.boolean = c == 't';
            return true;
        }
        // null leaves the value untouched, so it keeps the kind it was constructed with.
        if (Word("null")) {
            return true;
        }
        // The copy gives strtod a NUL-terminated window of at most 32 characters, and the cursor
        // advances by however many it consumed, e.g. 6 for "-1.5e3,".
        const std::string number(m_text.substr(m_at, 32));
        char* end = nullptr;
        value.number = std::strtod(number.c_str(), &end);
        if (end == number.c_str()) {
            return false;
        }
        value.kind = JsonValue::Kind::Number;
        m_at += static_cast<size_t>(end - number.c_str());
        return true;
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        // Steps past the opening brace that Value already checked.
        ++m_at;
        if (Take('}')) {
            return true;
        }
        do {
            std::pair<std::string, JsonValue> member;
            SkipBlanks();
            if (!String(member.first) || !Take(':') || !Value(member.second, depth + 1)) {
                return false;
            }
            // Members keep their input order, and duplicate names are all stored; operator[]
            // returns the first one.
            value.members.push_back(std::move(member));
        } while (Take(','));
        return Take('}');
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++m_at;
        if (Take(']')) {
            return true;
        }
        do {
            JsonValue item;
            if (!Value(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    bool Hex4(unsigned& code) {
        if (m_at + 4 > m_text.size()) {
            return false;
        }
        const std::string digits(m_text.substr(m_at, 4));
        char* end = nullptr;
        code = static_cast<unsigned>(std::strtoul(digits.c_str(), &end, 16));
        m_at += 4;
        // Succeeds only when all four characters were hex digits; the cursor moves on even when
        // they were not, but the caller then aborts.
        return end == digits.c_str() + 4;
    }

    static void AppendUtf8(std::string& out, unsigned code) {
        // Encodes one code point as 1 to 4 UTF-8 bytes; for example, U+00E9 becomes 0xC3 0xA9.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out) {
        if (m_at >= m_text.size() || m_text[m_at] != '"') {
            return false;
        }
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size()) {
                return false;
            }
            const char escaped = m_text[m_at++];
            // The two strings run in parallel: the escape letter's position in simple picks the
            // character at the same position in meaning, so 'n' at position 5 gives a newline.
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view meaning = "\"\\/\b\f\n\r\t";
            if (const size_t which = simple.find(escaped); which != std::string_view::npos) {
                out += meaning[which];
            } else if (escaped == 'u') {
                unsigned code = 0;
                if (!Hex4(code)) {
                    return false;
                }
                if (code >= 0xD800 && code < 0xDC00) {
                    unsigned low = 0;
                    if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
            } else {
                return false;
            }
        }
        // The text ended before a closing quote was found.
        return false;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](std::string_view name) const {
    // A missing name returns a shared static default value, so lookups can be chained without
    // checking each step.
    static const JsonValue kNull;
    for (const auto& member : members) {
        if (member.first == name) {
            return member.second;
        }
    }
    return kNull;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    JsonValue value;
    if (!Parser(text).Document(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace uitest
