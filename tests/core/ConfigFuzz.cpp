/*
 * Fuzz entry: any bytes that load as config must read back each stored name through Get with its
 * stored value, or the process traps.
 */
#include "core/TzkConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TZK::CORE::TzkConfig config;
    if (config.LoadText(reinterpret_cast<const char*>(data), size)) {
        for (const auto& [name, value] : config.GetValues()) {
            if (config.Get(name) != value) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
