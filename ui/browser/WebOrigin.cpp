#include "ui/browser/WebOrigin.h"

#include <algorithm>
#include <cctype>

namespace BrimbleUI::web {
namespace {

// Each byte goes through unsigned char, so bytes above 0x7F reach tolower as valid values.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Only letters, digits, "-", "." and "_" are allowed, so a host holding "%" escapes or other signs
// is refused.
bool IsHostCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_';
}

// The port's decimal value, or -1 when it is not one.
long PortOf(std::string_view digits) {
    // More than five digits can never be a port, and the limit keeps the sum small; "08080" gives
    // 8080.
    if (digits.empty() || digits.size() > 5) {
        return -1;
    }
    long port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : -1;
}

} // namespace

std::string OriginOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    const std::string scheme = Lower(address.substr(0, colon));
    if (scheme == "file") {
        return "file://";
    }
    if (scheme != "http" && scheme != "https") {
        return {};
    }
    std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        return {};
    }
    rest.remove_prefix(2);
    // The authority ends at the first "/", "?", "#" or backslash; browsers treat a backslash like
    // a slash in http addresses.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // User name and password are no part of who the page is.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view portText;
    // A bracketed IPv6 host keeps its brackets and may hold only hex digits, ":" and "."; anything
    // after "]" must be ":" and a port.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return {};
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return {};
            }
            portText = after.substr(1);
        }
        if (!std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
            })) {
            return {};
        }
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            portText = authority.substr(portColon + 1);
        }
        if (!std::all_of(host.begin(), host.end(), IsHostCharacter)) {
            return {};
        }
    }
    // "[]" passes the character check because there is nothing between its brackets.
    if (host.empty() || host == "[]") {
        return {};
    }
    std::string origin = scheme + "://" + Lower(host);
    if (!portText.empty()) {
        const long port = PortOf(portText);
        if (port < 0) {
            return {};
        }
        const long standard = scheme == "http" ? 80 : 443;
        if (port != standard) {
            origin += ":" + std::to_string(port);
        }
    } else if (authority.size() != host.size()) {
        return {}; // a colon with no port after it
    }
    return origin;
}

bool OriginList::Add(std::string_view origin) {
    std::string normal = OriginOf(origin);
    if (normal.empty()) {
        return false;
    }
    // A duplicate is not stored twice, but the call still reports success.
    if (!Contains(normal)) {
        m_origins.push_back(std::move(normal));
    }
    return true;
}

bool OriginList::Contains(std::string_view origin) const {
    // An empty text never matches, so an address that OriginOf cannot read is never allowed.
    return !origin.empty() &&
           std::find(m_origins.begin(), m_origins.end(), origin) != m_origins.end();
}

} // namespace BrimbleUI::web
