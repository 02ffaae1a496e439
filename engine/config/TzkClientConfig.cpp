/*
 * Reads, updates and creates ClientConfig.xml through the TzkConfig name/value store. Read and
 * SetDownloadDir need an existing regular file and return kMissing before any load is tried.
 * Create does not look at the disk first; it parses the embedded template and overwrites its
 * values, so a new file gets the shipped layout and descriptions.
 */
#include "config/TzkClientConfig.h"

#include "config/TzkXmlHelper.h"
#include "core/TzkConfig.h"

#include <cstring>

#include <sys/stat.h>

namespace TZK {
namespace CPEER {

namespace {

// Succeeds only when stat works and the path is a regular file, so a directory at the path counts
// as missing.
bool FileExists(const std::string& strPath) {
    struct stat info {};
    return stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The shipped file: keys with their descriptions; values are filled in by Create.
constexpr const char* kTemplate =
    "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\n"
    "<Config>\n"
    "    <list name=\"ClientIP\" value=\"0\" describe=\"local address of the peer transport, 0 "
    "for any\" />\n"
    "    <list name=\"ClientPort\" value=\"0\" describe=\"local port of the peer transport, 0 "
    "for any\" />\n"
    "    <list name=\"DownloadDir\" value=\"\" describe=\"folder of the downloaded files\" />\n"
    "    <list name=\"Server\" value=\"\" describe=\"URL of the server configuration package\" "
    "/>\n"
    "</Config>\n";

} // namespace

TzkClientConfig::Result TzkClientConfig::Read(const std::string& strPath,
                                              TzkClientSettings& settings) {
    if (!FileExists(strPath)) {
        return kMissing;
    }
    TZK::CORE::TzkConfig config;
    if (!config.Load(strPath)) {
        return kLoadFailed;
    }
    settings.m_strServer = config.Get("Server");
    settings.m_strClientIP = config.Get("ClientIP");
    // The port text is turned into a number by XmlAtoi.
    settings.m_nClientPort = XmlAtoi(config.Get("ClientPort"));
    settings.m_strDownloadDir = config.Get("DownloadDir");
    return kOk;
}

TzkClientConfig::Result TzkClientConfig::SetDownloadDir(const std::string& strPath,
                                                        const std::string& strFolder) {
    if (!FileExists(strPath)) {
        return kMissing;
    }
    TZK::CORE::TzkConfig config;
    if (!config.Load(strPath)) {
        return kLoadFailed;
    }
    config.Set("DownloadDir", strFolder);
    // A failed save is reported as kLoadFailed, because Result has no separate outcome for
    // writing.
    return config.Save(strPath) ? kOk : kLoadFailed;
}

bool TzkClientConfig::Create(const std::string& strPath, const TzkClientSettings& settings) {
    TZK::CORE::TzkConfig config;
    // The template is parsed like a file's text; it must parse before any value can be set.
    if (!config.LoadText(kTemplate, std::strlen(kTemplate))) {
        return false;
    }
    // An empty address is written as "0", the value the template describes as any address.
    config.Set("ClientIP", settings.m_strClientIP.empty() ? "0" : settings.m_strClientIP);
    config.Set("ClientPort", std::to_string(settings.m_nClientPort));
    // An empty folder is written as an empty value, matching the "none chosen" meaning of the
    // field.
    config.Set("DownloadDir", settings.m_strDownloadDir);
    config.Set("Server", settings.m_strServer);
    return config.Save(strPath);
}

} // namespace CPEER
} // namespace TZK
