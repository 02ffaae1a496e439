#pragma once

#include "core/TzkInstance.h"

#include <string>

namespace TZK::CORE {

class TzkHardWareInfoI {
public:
    virtual ~TzkHardWareInfoI() = default;
    virtual std::string GetInfo(const std::string& strClass, const std::string& strProperty) = 0;
};

// Hardware facts behind the peer id. Only class "Win32_NetWorkAdapter" with property
// "MACAddress" answers: every adapter address as "%02x:%02x:%02x:%02x:%02x:%02x",
// concatenated without separator, in interface order; empty otherwise.
class TzkHardWareInfo : public TzkHardWareInfoI, public TzkInstance<TzkHardWareInfo> {
public:
    // sysClassNet: the interface folder to read (tests point it at a fixture).
    explicit TzkHardWareInfo(std::string strSysClassNet = "/sys/class/net");

    std::string GetInfo(const std::string& strClass, const std::string& strProperty) override;

private:
    std::string m_strSysClassNet;
};

} // namespace TZK::CORE
