#include "app/companion/CompanionReport.h"

#include "report/IniFile.h"

#include <cstdlib>

namespace quarrow {

std::optional<CompanionReport> ReadCompanionReport(const std::string& settingsPath,
                                                   const std::string& mode) {
    const char* actionKey = mode == "Install"     ? "install_act_id"
                            : mode == "Uninstall" ? "uninstall_act_id"
                                                  : nullptr;
    if (actionKey == nullptr) {
        return std::nullopt;
    }
    if (const char* switchText = std::getenv("QUARROW_REPORTS")) {
        const std::string value = switchText;
        if (value == "off" || value == "0" || value == "no" || value == "false") {
            return std::nullopt;
        }
    }
    const pollwick::IniFile settings = pollwick::IniFile::Load(settingsPath);
    const char* section = "brimble";
    CompanionReport report;
    report.host = settings.GetString(section, "HostName").value_or("");
    report.port = settings.GetInt(section, "Port", 80);
    report.url = settings.GetString(section, "Url").value_or("");
    report.method = settings.GetString(section, "Method").value_or("GET");
    report.gameId = settings.GetInt(section, "game_id", settings.GetInt(section, "gameID", 0));
    report.gameType = settings.GetInt(section, "c_type", settings.GetInt(section, "gameType", 0));
    report.action = settings.GetInt(section, actionKey, 0);
    report.version = settings.GetString(section, "Ver").value_or("");
    const char* hostText = std::getenv("QUARROW_REPORT_HOST");
    if (hostText != nullptr && *hostText != '\0') {
        const std::string value = hostText;
        const size_t colon = value.rfind(':');
        report.host = value.substr(0, colon);
        if (colon != std::string::npos) {
            const int port = std::atoi(value.c_str() + colon + 1);
            report.port = port > 0 && port < 65536 ? port : report.port;
        }
    }
    if (report.host.empty() || report.url.empty() || report.action == 0) {
        return std::nullopt;
    }
    return report;
}

} // namespace quarrow
