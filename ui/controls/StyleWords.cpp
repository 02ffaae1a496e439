/*
 * Turns a comma-separated list of style words into style bits by matching each trimmed word
 * against a table, ignoring case.
 */
#include "ui/controls/StyleWords.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/resources/SkinText.h"

#include <string_view>

namespace BrimbleUI {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trimmed(std::u16string_view word) {
    while (!word.empty() && IsBlank(word.front())) {
        word.remove_prefix(1);
    }
    while (!word.empty() && IsBlank(word.back())) {
        word.remove_suffix(1);
    }
    return word;
}

} // namespace

// A null list gives 0. Each word is trimmed of spaces, tabs and line breaks; unknown or empty
// words add nothing, and every matching entry adds its bits. With CreateStatic's table, " Center
// ,vcenter,Foo" gives UISS_CENTER | UISS_VCENTER.
std::uint32_t StyleBitsOf(const char16_t* words, const StyleWord* table, std::size_t count) {
    if (words == nullptr) {
        return 0;
    }
    std::uint32_t bits = 0;
    std::u16string_view rest = words;
    while (true) {
        const std::size_t comma = rest.find(u',');
        const std::u16string_view word = Trimmed(rest.substr(0, comma));
        for (std::size_t i = 0; i < count; ++i) {
            if (EqualsIgnoreCase(word, table[i].word)) {
                bits |= table[i].bits;
            }
        }
        // The last word has no comma after it, so the search reaching npos ends the loop.
        if (comma == std::u16string_view::npos) {
            return bits;
        }
        rest.remove_prefix(comma + 1);
    }
}

std::uint32_t WindowStyleBits(const char16_t* words) {
    static const StyleWord kWords[] = {
        {u"NoAppWnd", UIWS_NOAPPWND},     {u"MaxSize", UIWS_MAXSIZE},
        {u"Resizing", UIWS_RESIZING},     {u"TopMost", UIWS_TOPMOST},
        {u"AcceptFile", UIWS_ACCEPTFILE}, {u"MinSize", UIWS_MINSIZE},
        {u"CenterPos", UIWS_CENTERPOS},
    };
    return StyleBitsOf(words, kWords);
}

} // namespace BrimbleUI
