/*
 * Holds one process-wide language lookup in an atomic and answers a text key from it through a
 * 1024-byte buffer, falling back to the key's built-in text. The UTF-8 and UTF-16 helpers only
 * forward to the UI library's converters.
 */
#include "app/module/AppText.h"

#include "ui/platform/Utf16.h"

#include <atomic>

namespace quarrow {
namespace {

std::atomic<QuarrowLanguageLookup> g_lookup{nullptr};

} // namespace

void SetLanguageLookup(QuarrowLanguageLookup lookup) {
    g_lookup.store(lookup);
}

QuarrowLanguageLookup LanguageLookup() {
    return g_lookup.load();
}

std::string Translate(const TextKey& key) {
    char buffer[1024] = {};
    const QuarrowLanguageLookup lookup = g_lookup.load();
    // A missing lookup or a zero return from it gives the key's fallback text.
    if (lookup != nullptr && lookup(key.key, buffer, sizeof(buffer), 0) != 0) {
        return buffer;
    }
    return key.fallback;
}

std::u16string TranslateWide(const TextKey& key) {
    return Wide(Translate(key));
}

std::u16string Wide(std::string_view utf8) {
    return BrimbleUI::Utf8ToUtf16(utf8);
}

std::string Narrow(std::u16string_view utf16) {
    return BrimbleUI::Utf16ToUtf8(utf16);
}

} // namespace quarrow
