/*
 * Checks host-supplied setting texts and turns a ReportServerInfo into ServerSettings. The whole
 * record is refused when any of its three texts fails the check.
 */
#include "ServerSettings.h"

#include <cstring>

namespace pollwick {

bool IsUsableSettingText(const char* text) {
    if (text == nullptr) {
        return false;
    }
    // The scan stops at POLLWICK_MAX_SETTING_TEXT + 1 bytes, so an overlong text is refused
    // without reading to its end.
    const size_t length = strnlen(text, POLLWICK_MAX_SETTING_TEXT + 1);
    if (length > POLLWICK_MAX_SETTING_TEXT) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Rejects every C0 control character, CR and LF among them, as well as DEL.
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<ServerSettings> SettingsFromInfo(const ReportServerInfo& info) {
    if (!IsUsableSettingText(info.HostName) || !IsUsableSettingText(info.Url) ||
        !IsUsableSettingText(info.Method)) {
        return std::nullopt;
    }
    ServerSettings settings;
    settings.host = info.HostName;
    // Keeps the low 16 bits, so 65616 (0x10050) becomes 80. Ports above 32767 are stored as a
    // negative int16_t and read back unsigned by ConnectPort.
    settings.port = static_cast<int16_t>(static_cast<uint16_t>(info.Port & 0xFFFF));
    settings.url = info.Url;
    settings.method = info.Method;
    settings.gameID = info.gameID;
    settings.gameType = info.gameType;
    settings.fromFile = false;
    return settings;
}

} // namespace pollwick
