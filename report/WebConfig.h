#pragma once

#include "ServerSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// The settings of "webconfig.ini" in `folder`, section "PollwickReq"; a missing file, a missing
// key or a value that is not a usable setting text takes the built-in value. An empty folder
// (the library's own could not be found) gives the built-in settings without reading a file.
ServerSettings LoadWebConfig(const std::string& folder);

// The six values of section "PollwickReq" that InitializeEx hands to Initialize.
struct InitializeFileValues {
    std::string hostName;
    int32_t port = 0;
    std::string url;
    std::string method;
    int32_t gameID = 0;
    int32_t gameType = 0;

    ReportServerInfo AsInfo() const {
        return {hostName.c_str(), port, url.c_str(), method.c_str(), gameID, gameType};
    }
};

// Reads the file InitializeEx is given; nothing when it does not exist or when a value is
// missing or still at its marker default (empty text, port 0, gameID 999, gameType -1).
std::optional<InitializeFileValues> ReadInitializeFile(const std::string& path);

} // namespace pollwick
