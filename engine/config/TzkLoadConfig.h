#pragma once

#include "config/TzkDownloadConfigFile.h"
#include "config/TzkLoadXmlFile.h"
#include "config/TzkServerAddress.h"
#include "config/TzkTorrentFileEntry.h"
#include "config/TzkVersionInfo.h"
#include "core/TzkInstance.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace TZK {
namespace CPEER {

class TzkLoadConfig;

// One tuning value of Attribute.xml: its element name, its default and the field it sets
// (a number, or a flag that is on exactly when the number is 1).
struct TzkAttributeInfo {
    const char* szName;
    int32_t nDefault;
    int32_t TzkLoadConfig::*pnValue;
    bool TzkLoadConfig::*pbValue;
};

// Everything the engine learns from its configuration: the client settings, the server
// package (servers, attributes, versions) and the torrent package of the chosen version.
// Loaded on the configuration thread; the other threads read the fields only after loading.
class TzkLoadConfig : public TZK::CORE::TzkInstance<TzkLoadConfig> {
public:
    // Error codes of Load and LoadTorrent (the caller presets 100).
    static constexpr int kErrorXml = 101;
    static constexpr int kErrorDownload = 3000;
    // The mirror client holds a URL of at most this many characters.
    static constexpr size_t kMaxUrlLength = 511;
    // The upload-log texts hold at most this many UTF-16 code units.
    static constexpr size_t kMaxUploadTextUnits = 23;

    TzkLoadConfig();
    virtual ~TzkLoadConfig();
    TzkLoadConfig(const TzkLoadConfig&) = delete;
    TzkLoadConfig& operator=(const TzkLoadConfig&) = delete;

    // The tuning values in the order of Attribute.xml, with their defaults.
    static const std::vector<TzkAttributeInfo>& GetAttributes();
    // Compares version ids component by component as decimal numbers: > 0 when a is newer,
    // 0 when they are the same, < 0 when b is newer ("1.0.10" > "1.0.9", "1.0.1" > "1.0").
    static int CompareVersion(const std::string& strA, const std::string& strB);

    void SetClientConfigPath(const std::string& strPath) { m_strClientConfigPath = strPath; }
    // The explicit path, else "Config/ClientConfig.xml" under the initial directory.
    std::string GetClientConfigPath() const;
    void SetClientIP(const std::string& strIP) { m_strClientIP = strIP; }
    const std::string& GetClientIP() const { return m_strClientIP; }

    // Sets the current and the start version id.
    void SetVersion(const std::string& strVersion);
    const std::string& GetVersion() const { return m_strVersion; }
    const std::string& GetStartVersion() const { return m_strStartVersion; }
    const std::string& GetLatestVersion() const { return m_latestVersion.m_strId; }

    // Reads the server configuration package at strUrl.
    bool Load(int& nError, TzkProgressCallback pfnProgress, const std::string& strUrl);
    // Selects a version and reads its torrent package.
    bool LoadTorrent(const std::string& strVersion, TzkProgressCallback pfnProgress, void* pUser);

    bool HasVersion(const std::string& strVersion) const;
    bool FindVersion(const std::string& strVersion, TzkVersionInfo& info) const;
    // Full mirror URLs of a file, empty when the MD5 text is unknown.
    std::vector<std::string> GetSeedUrls(const std::string& strMd5) const;
    bool IsSuperNode(const std::string& strIP) const;
    // "DownLoadTorrent" and "DownLoadFiles" under the initial directory.
    static std::string GetDownLoadTorrentDir();
    static std::string GetDownLoadFilesDir();
    // The process's current directory the first time the engine asks for it.
    static const std::string& GetInitialDirectory();

    // Empties the FTP seeds, torrent entries, NAT servers, trackers and version table.
    void Init();
    // Empties the HTTP seed map, torrent entries and version table.
    void Clear();
    // Removes the unpacked package files (after every configuration run).
    void RemovePackageFolder() { m_xmlFile.RemovePackageFolder(); }
    // Cancels a running package download when the flag turns true.
    void SetCancelFlag(const std::atomic<bool>* pCancel);

    // Turns a server's ip text into an IPv4 address (ResolveServerIP unless replaced).
    using HostResolver = std::function<bool(const std::string& strHost, uint32_t& nIP)>;
    void SetHostResolver(HostResolver resolver) { m_resolveHost = std::move(resolver); }

    // The readers of the package files, each on a loaded document; false when the document is
    // not a valid file of its kind (a log line says why).
    bool ReadServerConfig(const tinyxml2::XMLDocument& document);
    bool ReadAttributeConfig(const tinyxml2::XMLDocument& document);
    bool ReadVersionConfig(const tinyxml2::XMLDocument& document);
    // vecMemberNames: the archive name of each torrent file entry, which the Torrent element's
    // name fragments are matched against.
    bool ReadTorrentConfig(const tinyxml2::XMLDocument& document,
                           std::vector<std::string>& vecMemberNames);

private:
    bool LoadEx(int& nError, TzkProgressCallback pfnProgress);
    bool AddTrackerList(const tinyxml2::XMLElement* pElement,
                        std::vector<TzkServerAddress>& vecAddresses);
    bool ReadUploadLog(const tinyxml2::XMLElement* pElement);
    void AddAttribute(const tinyxml2::XMLElement* pElement);
    bool AddVersion(const tinyxml2::XMLElement* pElement);
    bool AddSeedUrl(const tinyxml2::XMLElement* pSeed);
    void UpdateVersionFlags();

    std::unique_ptr<tinyxml2::XMLDocument> m_pDocument;
    TzkLoadXmlFile m_xmlFile;
    std::string m_strConfigUrl;
    HostResolver m_resolveHost;

public:
    bool m_bInitTorrent = false;
    bool m_bDownMd5Check = false;
    bool m_bP2pIsStartBlockDown = false;
    bool m_bHttpIsStartBlockDown = false;

    std::string m_strClientIP;
    int32_t m_nClientPort = 0;

    // Upload-log settings from Server.xml (UTF-8 here; each at most 23 UTF-16 code units).
    bool m_bUpload = false;
    std::string m_strUploadIP = "0.0.0.0";
    uint16_t m_nUploadPort = 0;
    std::string m_strUploadUser;
    std::string m_strUploadPwd;

    int32_t m_nP2pHttpMixedDownMode = 0;

    std::map<std::string, TzkVersionInfo> m_mapVersion;
    std::string m_strVersion;
    std::string m_strStartVersion;

    bool m_bIsAutoChangeUrl = false;
    int32_t m_nMaxErrorDataToChangeUrl = 0;
    int32_t m_nMaxErrorDataToUpIPinfo = 0;
    int32_t m_nMsgSendThreadNum = 0;
    int32_t m_nMsgRecvThreadNum = 0;

    int64_t m_nTotalSize = 0;

    int32_t m_nReqPeerCount = 0;
    int32_t m_nPieceBlockSize = 0; // KiB
    // The block size of block mode in bytes, the same for the HTTP workers and the peers:
    // PieceBlockSize, or 8192 when it is unset or too large for a block to fit one message.
    uint32_t GetBlockSize() const;
    int32_t m_nUpdatePeerFileInteral = 0;
    int32_t m_nReqPeerFileTimeout = 0;
    int32_t m_nMsgResTimeout = 0;
    int32_t m_nAliveInteral = 0;
    int32_t m_nAliveResInteral = 0;
    int32_t m_nNatCheckTimeout = 0;
    int32_t m_nNatCheckFailMaxNum = 0;
    int32_t m_nConnTrackerTimeout = 0;
    int32_t m_nConnTrackerMaxNum = 0;
    int32_t m_nReqPeerTimeout = 0;
    int32_t m_nReqPeerFailMaxNum = 0;
    int32_t m_nRegPeerInfoTimeout = 0;
    int32_t m_nRegPeerFailMaxNum = 0;
    int32_t m_nReqPeersToPeerTime = 0;
    int32_t m_nReqPeersToPeerCount = 0;
    int32_t m_nMaxReqPieceNumForAlLPeers = 0;
    int32_t m_nMaxReqPieceNumForSinPeerP2P = 0;
    int32_t m_nMaxReqPieceNumForSinPeerHTTP = 0;
    int32_t m_nMaxSavePeerNum = 0;
    int32_t m_nReqPieceTimeout = 0;
    int32_t m_nClearReqPieceTime = 0;
    int32_t m_nPeerRecvMaxReqPieceNum = 0;
    int32_t m_nClearPeerMaxReqPieceTime = 0;
    int32_t m_nHttpDownThreadNum = 0;
    int32_t m_nRequestPeersInteral = 0;
    int32_t m_nPeerUploadMaxSpeed = 0;
    int32_t m_nPieceCacheMaxSize = 0;

    std::vector<std::string> m_vecFtpSeedUrl;
    std::vector<TzkTorrentFileEntry> m_vecTorrentFile;
    std::vector<TzkServerAddress> m_vecNatServer;
    std::set<std::string> m_setSuperNode;
    std::vector<std::string> m_vecPingUrl;
    std::vector<TzkServerAddress> m_vecTracker;
    // A file's MD5 text → its full mirror URLs, in insertion order.
    std::map<std::string, std::vector<std::string>> m_mapHttpSeed;
    std::vector<std::string> m_vecDownFileUrl;
    std::string m_strTorrentFileUrl;
    std::string m_strClientConfigPath;
    TzkVersionInfo m_latestVersion;
    bool m_bVersionKnown = false;
    bool m_bHasNewVersion = false;
};

} // namespace CPEER
} // namespace TZK
