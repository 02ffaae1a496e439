#pragma once

// Texts of the application module: lookups in the process's language table (held by the
// executable, see app/common/Startup.h) and the conversions between the UTF-8 of the table and
// the engine and the UTF-16 of the window.

#include "app/common/Startup.h"
#include "app/common/Texts.h"

#include <string>
#include <string_view>

namespace quarrow {

// Set once at start, before any other thread runs.
void SetLanguageLookup(QuarrowLanguageLookup lookup);
QuarrowLanguageLookup LanguageLookup();

// The table's text of the key (at most 1023 bytes), else the key's built-in English text.
std::string Translate(const TextKey& key);
std::u16string TranslateWide(const TextKey& key);

std::u16string Wide(std::string_view utf8);
std::string Narrow(std::u16string_view utf16);

} // namespace quarrow
