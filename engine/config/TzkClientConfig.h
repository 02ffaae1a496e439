#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// The settings the engine takes from ClientConfig.xml.
struct TzkClientSettings {
    std::string m_strServer;      // "Server": URL of the server configuration package
    std::string m_strClientIP;    // "ClientIP": bind address of the peer transport ("0": any)
    int32_t m_nClientPort = 0;    // "ClientPort"
    std::string m_strDownloadDir; // "DownloadDir": empty when none was chosen
};

// Reading and writing ClientConfig.xml (a name/value file, core/TzkConfig.h). The callers log
// the outcome with their own method names.
class TzkClientConfig {
public:
    enum Result { kOk, kMissing, kLoadFailed };

    static Result Read(const std::string& strPath, TzkClientSettings& settings);
    // Stores a new "DownloadDir" into an existing file.
    static Result SetDownloadDir(const std::string& strPath, const std::string& strFolder);
    // Writes a new file in the shipped layout (byte order mark, one "list" element per key).
    static bool Create(const std::string& strPath, const TzkClientSettings& settings);
};

} // namespace CPEER
} // namespace TZK
