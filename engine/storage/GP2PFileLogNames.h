#pragma once

// Log texts that more than one source file of GP2PFile writes.
namespace TZK::P2P {

inline constexpr const char* kGP2PFileNewFileName = "TZK::P2P::GP2PFile::NewFile";
inline constexpr const char* kGP2PFileNotInitialised = "GP2PFile还没有初始化!";

} // namespace TZK::P2P
