/*
 * Answers only the query for adapter MAC addresses, by reading interfaces below the configured
 * folder through the platform helpers; any other class or property yields an empty string.
 */
#include "core/TzkHardWareInfo.h"

#include "platform/AdapterAddresses.h"

#include <utility>

namespace TZK::CORE {

TzkHardWareInfo::TzkHardWareInfo(std::string strSysClassNet)
    : m_strSysClassNet(std::move(strSysClassNet)) {}

std::string TzkHardWareInfo::GetInfo(const std::string& strClass, const std::string& strProperty) {
    if (strClass != "Win32_NetWorkAdapter" || strProperty != "MACAddress") {
        return {};
    }
    return platform::AdapterAddressText(platform::AdapterAddresses(m_strSysClassNet));
}

} // namespace TZK::CORE
