/*
 * Keeps one process-wide host callback and its user value in a function-local static guarded by a
 * mutex. GetTipText copies both under the lock and calls the callback outside it. With no
 * callback, a null key or a zero return from the callback, the default text is returned, and a
 * null default gives an empty string.
 */
#include "core/TzkTipsHandler.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace TZK {
namespace CORE {
namespace {

struct TzkTipsHandler {
    std::mutex lock;
    LoadTipsCallBackFn pfnCallback = nullptr;
    intptr_t user = 0;
};

TzkTipsHandler& Handler() {
    // The static is created on first use, so the handler exists before any caller registers or
    // looks up a callback.
    static TzkTipsHandler handler;
    return handler;
}

} // namespace

void SetTipsCallback(LoadTipsCallBackFn pfnCallback, intptr_t user) {
    std::lock_guard<std::mutex> guard(Handler().lock);
    Handler().pfnCallback = pfnCallback;
    Handler().user = user;
}

std::string GetTipText(const char* key, const char* defaultText) {
    LoadTipsCallBackFn pfnCallback = nullptr;
    intptr_t user = 0;
    {
        std::lock_guard<std::mutex> guard(Handler().lock);
        pfnCallback = Handler().pfnCallback;
        user = Handler().user;
    }
    if (pfnCallback != nullptr && key != nullptr) {
        char buffer[1024] = {};
        // The last byte stays zero whatever the host writes into the rest.
        if (pfnCallback(key, buffer, static_cast<int>(sizeof(buffer) - 1), user) != 0) {
            // strnlen stops at 1023 bytes, so the text ends at the host's first zero byte or at
            // the reserved last byte.
            return std::string(buffer, strnlen(buffer, sizeof(buffer) - 1));
        }
    }
    return defaultText != nullptr ? defaultText : "";
}

} // namespace CORE
} // namespace TZK
