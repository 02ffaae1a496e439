#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CORE {

// The host's lookup of user-visible texts (the engine's prompts), registered through the
// exported interface before the engine starts.
using LoadTipsCallBackFn = int (*)(const char* key, char* buffer, int bufferSize, intptr_t user);

void SetTipsCallback(LoadTipsCallBackFn pfnCallback, intptr_t user);

// The host's text for `key` when it gives one, else `defaultText`.
std::string GetTipText(const char* key, const char* defaultText);

} // namespace CORE
} // namespace TZK
