/*
 * Reads report settings from the PollwickReq section of an INI file in two ways. LoadWebConfig is
 * lenient: it keeps the built-in value for any key that is missing or unusable. ReadInitializeFile
 * is strict: it requires every key and returns the values that InitializeEx turns into a
 * ReportServerInfo.
 */
#include "WebConfig.h"

#include "IniFile.h"

#include <unistd.h>

namespace pollwick {
namespace {

const char kSection[] = "PollwickReq";

std::string UsableText(const IniFile& ini, const char* key, const std::string& fallback) {
    const auto value = ini.GetString(kSection, key);
    // A value with control characters or more than POLLWICK_MAX_SETTING_TEXT bytes falls back to
    // the default, just as a missing one does.
    return value && IsUsableSettingText(value->c_str()) ? *value : fallback;
}

} // namespace

ServerSettings LoadWebConfig(const std::string& folder) {
    ServerSettings settings;
    // With no known module folder there is no settings file to read, so the built-in values stand.
    if (folder.empty()) {
        return settings;
    }
    const IniFile ini = IniFile::Load(folder + "/webconfig.ini");
    settings.host = UsableText(ini, "HostName", settings.host);
    // Uses the same low-16-bit fold as host-supplied ports: Port=65616 gives 80.
    settings.port = static_cast<int16_t>(
        static_cast<uint16_t>(ini.GetInt(kSection, "Port", settings.port) & 0xFFFF));
    settings.url = UsableText(ini, "Url", settings.url);
    settings.method = UsableText(ini, "Method", settings.method);
    settings.gameID = ini.GetInt(kSection, "gameID", settings.gameID);
    settings.gameType = ini.GetInt(kSection, "gameType", settings.gameType);
    settings.fromFile = true;
    return settings;
}

std::optional<InitializeFileValues> ReadInitializeFile(const std::string& path) {
    // Load reads a missing file as empty, so a missing file is told apart by checking for it here
    // first.
    if (access(path.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    const IniFile ini = IniFile::Load(path);
    InitializeFileValues values;
    // Texts are not checked for control characters here; Initialize checks them through
    // SettingsFromInfo when the record is applied.
    values.hostName = ini.GetString(kSection, "HostName").value_or("");
    if (values.hostName.empty()) {
        return std::nullopt;
    }
    // 0 also stands for missing: an absent key, or a value without a leading number, gives 0 and
    // is refused.
    values.port = ini.GetInt(kSection, "Port", 0);
    if (values.port == 0) {
        return std::nullopt;
    }
    values.url = ini.GetString(kSection, "Url").value_or("");
    if (values.url.empty()) {
        return std::nullopt;
    }
    values.method = ini.GetString(kSection, "Method").value_or("");
    if (values.method.empty()) {
        return std::nullopt;
    }
    // The fallbacks 999 and -1 mark a missing key, so a file that sets gameID=999 or gameType=-1
    // is refused just like one that omits them.
    values.gameID = ini.GetInt(kSection, "gameID", 999);
    if (values.gameID == 999) {
        return std::nullopt;
    }
    values.gameType = ini.GetInt(kSection, "gameType", -1);
    if (values.gameType == -1) {
        return std::nullopt;
    }
    return values;
}

} // namespace pollwick
