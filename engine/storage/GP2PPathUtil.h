#pragma once

#include <filesystem>
#include <string>

namespace TZK::P2P {

// Small path tests shared by the file store's units.
inline bool PathExists(const std::string& strPath) {
    std::error_code error;
    return std::filesystem::exists(strPath, error);
}

inline bool EndsWith(const std::string& strText, const std::string& strSuffix) {
    return strText.size() >= strSuffix.size() &&
           strText.compare(strText.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

} // namespace TZK::P2P
