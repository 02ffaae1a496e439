#pragma once

namespace BrimbleUI {

// Adds the library's font aliases (BrimbleFonts.conf, built into the library) to the current
// fontconfig configuration, once per process, before the first font is made.
void InstallFontAliases();

} // namespace BrimbleUI
