// Settings files come from disk next to the library or from the host: any bytes must parse.

#include "IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto ini =
        pollwick::IniFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"HostName", "Port", "Url", "Method", "gameID", "gameType"}) {
        (void)ini.GetString("PollwickReq", key);
        (void)ini.GetInt("PollwickReq", key, 999);
    }
    return 0;
}
