/*
 * Loads the fontconfig alias configuration built into the library into the process's current
 * fontconfig setup, at most once per process.
 */
#include "ui/resources/FontAliases.h"

#include "BrimbleFontsConf.h"
#include "ui/resources/UiLog.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace BrimbleUI {

void InstallFontAliases() {
    static std::once_flag once;
    // call_once runs the load for the first caller only, and later callers skip it; a failed load
    // is logged and not retried.
    std::call_once(once, [] {
        FcConfig* config = FcConfigGetCurrent();
        if (config == nullptr ||
            !FcConfigParseAndLoadFromMemory(
                config, reinterpret_cast<const FcChar8*>(kBrimbleFontsConf), FcTrue)) {
            UiLog("cannot install the font aliases");
        }
    });
}

} // namespace BrimbleUI
