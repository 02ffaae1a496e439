#pragma once

#include "report/Pollwick.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// Where and how reports are sent, and the game they are sent for.
struct ServerSettings {
    std::string host = POLLWICK_DEFAULT_HOST;
    int16_t port = 80; // the low 16 bits of the configured port
    std::string url = "/actionimp.json";
    std::string method = "POST";
    int32_t gameID = 999;
    int32_t gameType = 1;
    // True while these are the settings file's (or built-in) values: the game and type then
    // stay fixed; once a host supplied a record, each report's own game and type are sent.
    bool fromFile = true;

    // Only "get" and "GET" select GET; every other method text, "Get" included, sends a POST.
    bool UsesGet() const { return method == "get" || method == "GET"; }
    uint16_t ConnectPort() const { return static_cast<uint16_t>(port); }
};

// A host name, url or method the library can keep and put into a request: not null, at most
// POLLWICK_MAX_SETTING_TEXT bytes, and without control characters (which would let a setting
// add request headers of its own).
bool IsUsableSettingText(const char* text);

// The settings a host's record gives, or nothing when one of its texts is not usable.
std::optional<ServerSettings> SettingsFromInfo(const ReportServerInfo& info);

} // namespace pollwick
