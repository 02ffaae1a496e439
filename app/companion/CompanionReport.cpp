/*
 * Turns the companion's mode and the [brimble] section of its settings file into one report, or
 * into nothing. The mode and the environment switch are checked before the file is read. The host
 * override is applied before the result is validated.
 */
#include "app/companion/CompanionReport.h"

#include "app/common/ReportEnvironment.h"

#include "report/IniFile.h"

namespace quarrow {

std::optional<CompanionReport> ReadCompanionReport(const std::string& settingsPath,
                                                   const std::string& mode) {
    const char* actionKey = mode == "Install"     ? "install_act_id"
                            : mode == "Uninstall" ? "uninstall_act_id"
                                                  : nullptr;
    if (actionKey == nullptr) {
        return std::nullopt;
    }
    if (ReportsSwitchedOff()) {
        return std::nullopt;
    }
    const pollwick::IniFile settings = pollwick::IniFile::Load(settingsPath);
    const char* section = "brimble";
    CompanionReport report;
    report.host = settings.GetString(section, "HostName").value_or("");
    report.port = settings.GetInt(section, "Port", 80);
    report.url = settings.GetString(section, "Url").value_or("");
    report.method = settings.GetString(section, "Method").value_or("GET");
    // gameID is the default of game_id, and 0 is the default of gameID; c_type and gameType pair
    // the same way.
    report.gameId = settings.GetInt(section, "game_id", settings.GetInt(section, "gameID", 0));
    report.gameType = settings.GetInt(section, "c_type", settings.GetInt(section, "gameType", 0));
    report.action = settings.GetInt(section, actionKey, 0);
    report.version = settings.GetString(section, "Ver").value_or("");
    ApplyReportHostOverride(report.host, report.port);
    // Checked after the override, so QUARROW_REPORT_HOST can supply a host the file lacks. An
    // action id that is missing or 0 sends nothing.
    if (report.host.empty() || report.url.empty() || report.action == 0) {
        return std::nullopt;
    }
    return report;
}

} // namespace quarrow
