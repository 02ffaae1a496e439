/*
 * Holds the engine's downloaded configuration: the numeric and flag attributes with their
 * defaults, plus the server, version and torrent lists read from XML. Load stores the package URL
 * and clears the lists; LoadEx fetches the package through m_xmlFile, parses each member by its
 * role and then updates the version flags. LoadTorrent needs a version already in m_mapVersion. It
 * fetches that version's torrent-list package and reads its Torrent.xml together with the names of
 * the other members. One tinyxml2 document is reused for every parse and is cleared after each
 * one.
 */
#include "config/TzkLoadConfig.h"

#include "config/TzkXmlHelper.h"
#include "core/TzkLog.h"

#include <tinyxml2.h>

#include <cstdio>
#include <limits>
#include <mutex>

#include <unistd.h>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

using C = TzkLoadConfig;

// Exactly one member pointer is set per entry; the constructor picks the int or bool target from
// which pointer is non-null.
TzkAttributeInfo Number(const char* szName, int32_t nDefault, int32_t C::*pnValue) {
    return TzkAttributeInfo{szName, nDefault, pnValue, nullptr};
}

TzkAttributeInfo Flag(const char* szName, int32_t nDefault, bool C::*pbValue) {
    return TzkAttributeInfo{szName, nDefault, nullptr, pbValue};
}

} // namespace

// Built once as a function-local static; each entry gives the XML name, the default and the member
// it fills.
const std::vector<TzkAttributeInfo>& TzkLoadConfig::GetAttributes() {
    static const std::vector<TzkAttributeInfo> s_attributes = {
        Number("MsgSendThreadNum", 4, &C::m_nMsgSendThreadNum),
        Number("MsgRecvThreadNum", 4, &C::m_nMsgRecvThreadNum),
        Flag("InitTorrent", 1, &C::m_bInitTorrent),
        Number("ReqPeerCount", 50, &C::m_nReqPeerCount),
        Flag("DownMd5Check", 1, &C::m_bDownMd5Check),
        Number("P2pHttpMixedDownMode", 2, &C::m_nP2pHttpMixedDownMode),
        Flag("P2pIsStartBlockDown", 1, &C::m_bP2pIsStartBlockDown),
        Flag("HttpIsStartBlockDown", 0, &C::m_bHttpIsStartBlockDown),
        Number("PieceBlockSize", 8, &C::m_nPieceBlockSize),
        Number("UpdatePeerFileInteral", 60, &C::m_nUpdatePeerFileInteral),
        Number("ReqPeerFileTimeout", 15, &C::m_nReqPeerFileTimeout),
        Number("MsgResTimeout", 30, &C::m_nMsgResTimeout),
        Number("AliveInteral", 30, &C::m_nAliveInteral),
        Number("AliveResInteral", 15, &C::m_nAliveResInteral),
        Number("NatCheckTimeout", 5, &C::m_nNatCheckTimeout),
        Number("NatCheckFailMaxNum", 3, &C::m_nNatCheckFailMaxNum),
        Number("ConnTrackerTimeout", 5, &C::m_nConnTrackerTimeout),
        Number("ConnTrackerMaxNum", 4, &C::m_nConnTrackerMaxNum),
        Number("ReqPeerTimeout", 5, &C::m_nReqPeerTimeout),
        Number("ReqPeerFailMaxNum", 2, &C::m_nReqPeerFailMaxNum),
        Number("RegPeerInfoTimeout", 5, &C::m_nRegPeerInfoTimeout),
        Number("RegPeerFailMaxNum", 2, &C::m_nRegPeerFailMaxNum),
        Number("ReqPeersToPeerTime", 120, &C::m_nReqPeersToPeerTime),
        Number("ReqPeersToPeerCount", 5, &C::m_nReqPeersToPeerCount),
        Number("MaxReqPieceNumForAlLPeers", 50, &C::m_nMaxReqPieceNumForAlLPeers),
        Number("MaxReqPieceNumForSinPeerP2P", 1, &C::m_nMaxReqPieceNumForSinPeerP2P),
        Number("MaxReqPieceNumForSinPeerHTTP", 2, &C::m_nMaxReqPieceNumForSinPeerHTTP),
        Number("MaxSavePeerNum", 50, &C::m_nMaxSavePeerNum),
        Number("ReqPieceTimeout", 120000, &C::m_nReqPieceTimeout),
        Number("ClearReqPieceTime", 60000, &C::m_nClearReqPieceTime),
        Number("PeerRecvMaxReqPieceNum", 50, &C::m_nPeerRecvMaxReqPieceNum),
        Number("ClearPeerMaxReqPieceTime", 50, &C::m_nClearPeerMaxReqPieceTime),
        Number("HttpDownThreadNum", 4, &C::m_nHttpDownThreadNum),
        Number("RequestPeersInteral", 30, &C::m_nRequestPeersInteral),
        Number("PeerUploadMaxSpeed", 500, &C::m_nPeerUploadMaxSpeed),
        Number("PieceCacheMaxSize", 10, &C::m_nPieceCacheMaxSize),
        Number("MaxErrorDataToChangeUrl", 50, &C::m_nMaxErrorDataToChangeUrl),
        Number("MaxErrorDataToUpIPinfo", 10, &C::m_nMaxErrorDataToUpIPinfo),
        Flag("IsAutoChangeUrl", 1, &C::m_bIsAutoChangeUrl),
    };
    return s_attributes;
}

// Gives every member in the table its default; a flag becomes true only when its default is
// exactly 1.
TzkLoadConfig::TzkLoadConfig()
    : m_pDocument(std::make_unique<tinyxml2::XMLDocument>()), m_resolveHost(ResolveServerIP) {
    for (const TzkAttributeInfo& attribute : GetAttributes()) {
        if (attribute.pnValue != nullptr) {
            this->*attribute.pnValue = attribute.nDefault;
        } else {
            this->*attribute.pbValue = attribute.nDefault == 1;
        }
    }
}

TzkLoadConfig::~TzkLoadConfig() = default;

// Compares dot-separated numeric parts from left to right and returns the difference of the first
// unequal pair, clamped to int. For "1.10" against "1.9" the first parts tie and 10 - 9 gives 1,
// so "1.10" is newer. Equal strings return 0 without parsing.
int TzkLoadConfig::CompareVersion(const std::string& strA, const std::string& strB) {
    if (strA == strB) {
        return 0;
    }
    size_t posA = 0;
    size_t posB = 0;
    // A missing component counts as 0, so "1.0.1" is newer than "1.0" and "1.0.0" equals it.
    while (posA <= strA.size() || posB <= strB.size()) {
        const size_t endA = std::min(strA.find('.', posA), strA.size());
        const size_t endB = std::min(strB.find('.', posB), strB.size());
        const int64_t a = posA <= strA.size() ? XmlAtoi(strA.substr(posA, endA - posA)) : 0;
        const int64_t b = posB <= strB.size() ? XmlAtoi(strB.substr(posB, endB - posB)) : 0;
        if (a != b) {
            const int64_t difference = a - b;
            if (difference > std::numeric_limits<int>::max()) {
                return std::numeric_limits<int>::max();
            }
            if (difference < std::numeric_limits<int>::min()) {
                return std::numeric_limits<int>::min();
            }
            return static_cast<int>(difference);
        }
        // Skips the dot; at the end of a string this reaches size + 1, which marks it as
        // exhausted.
        posA = endA + 1;
        posB = endB + 1;
    }
    return 0;
}

// The working directory is taken at the first call and kept, so a later directory change does not
// move the derived paths. If getcwd fails, "." is used.
const std::string& TzkLoadConfig::GetInitialDirectory() {
    static std::once_flag s_once;
    static std::string s_strDirectory;
    std::call_once(s_once, []() {
        char szPath[4096] = {};
        s_strDirectory = getcwd(szPath, sizeof(szPath)) != nullptr ? szPath : ".";
    });
    return s_strDirectory;
}

std::string TzkLoadConfig::GetClientConfigPath() const {
    // A path set explicitly takes precedence over the one under the initial directory.
    if (!m_strClientConfigPath.empty()) {
        return m_strClientConfigPath;
    }
    return GetInitialDirectory() + "/Config/ClientConfig.xml";
}

std::string TzkLoadConfig::GetDownLoadTorrentDir() {
    return GetInitialDirectory() + "/DownLoadTorrent";
}

std::string TzkLoadConfig::GetDownLoadFilesDir() {
    return GetInitialDirectory() + "/DownLoadFiles";
}

void TzkLoadConfig::SetVersion(const std::string& strVersion) {
    // Both are set; LoadTorrent later replaces only m_strVersion, so m_strStartVersion keeps the
    // starting value.
    m_strVersion = strVersion;
    m_strStartVersion = strVersion;
}

void TzkLoadConfig::SetCancelFlag(const std::atomic<bool>* pCancel) {
    // Goes to the shared downloader, so Load, LoadEx and LoadTorrent all stop when the flag is
    // set.
    m_xmlFile.GetDownloader().SetCancelFlag(pCancel);
}

bool TzkLoadConfig::HasVersion(const std::string& strVersion) const {
    return m_mapVersion.find(strVersion) != m_mapVersion.end();
}

bool TzkLoadConfig::FindVersion(const std::string& strVersion, TzkVersionInfo& info) const {
    const auto found = m_mapVersion.find(strVersion);
    if (found == m_mapVersion.end()) {
        return false;
    }
    info = found->second;
    return true;
}

std::vector<std::string> TzkLoadConfig::GetSeedUrls(const std::string& strMd5) const {
    const auto found = m_mapHttpSeed.find(strMd5);
    // Returns a copy, or an empty list for an unknown MD5.
    return found == m_mapHttpSeed.end() ? std::vector<std::string>() : found->second;
}

bool TzkLoadConfig::IsSuperNode(const std::string& strIP) const {
    return m_setSuperNode.find(strIP) != m_setSuperNode.end();
}

// Called by Load before each fetch. m_mapHttpSeed is not cleared here; Clear does that, but Clear
// leaves the FTP, NAT and tracker lists alone.
void TzkLoadConfig::Init() {
    m_vecFtpSeedUrl.clear();
    m_vecTorrentFile.clear();
    m_vecNatServer.clear();
    m_vecTracker.clear();
    m_mapVersion.clear();
}

void TzkLoadConfig::Clear() {
    m_mapHttpSeed.clear();
    m_vecTorrentFile.clear();
    m_mapVersion.clear();
}

void TzkLoadConfig::UpdateVersionFlags() {
    // For example, with m_strVersion "1.2" and latest id "1.3" a new version is flagged. An empty
    // current version never is.
    m_bHasNewVersion = !m_strVersion.empty() && m_strVersion != m_latestVersion.m_strId;
    m_bVersionKnown = HasVersion(m_strVersion);
}

bool TzkLoadConfig::Load(int& nError, TzkProgressCallback pfnProgress, const std::string& strUrl) {
    // The URL is kept so LoadEx can be run again without clearing the lists.
    m_strConfigUrl = strUrl;
    Init();
    return LoadEx(nError, pfnProgress);
}

bool TzkLoadConfig::LoadEx(int& nError, TzkProgressCallback pfnProgress) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::LoadEx";
    // Reset on every load, so no id from an earlier package carries over.
    m_latestVersion = TzkVersionInfo();
    // The progress callback gets a null user value for the package fetch.
    m_xmlFile.GetDownloader().SetCallback(pfnProgress, nullptr);
    std::vector<TzkPackageMember> members;
    if (!m_xmlFile.LoadConfig(m_strConfigUrl, members, nError)) {
        WriteLog("%s , Url is error : %s", szMethod, m_strConfigUrl.c_str());
        return false;
    }
    bool bServer = false;
    bool bAttribute = false;
    bool bVersion = false;
    for (const TzkPackageMember& member : members) {
        // The role comes from the member's own name, never from the folder it was unpacked to.
        enum { kServer, kAttribute, kVersion, kOther } kind = kOther;
        // Roles are tested in this order, so a name such as "ServerVersion.xml" counts as the
        // server file.
        if (member.m_strName.find("Server") != std::string::npos) {
            kind = kServer;
        } else if (member.m_strName.find("Attribute") != std::string::npos) {
            kind = kAttribute;
        } else if (member.m_strName.find("Version") != std::string::npos) {
            kind = kVersion;
        }
        if (kind == kOther) {
            continue;
        }
        bool bRead = TzkLoadXmlFile::LoadLocalXmlConfig(*m_pDocument, member.m_strPath);
        if (bRead) {
            bRead = kind == kServer      ? ReadServerConfig(*m_pDocument)
                    : kind == kAttribute ? ReadAttributeConfig(*m_pDocument)
                                         : ReadVersionConfig(*m_pDocument);
        }
        // The unpacked member is deleted and the document emptied whether or not parsing worked,
        // so the next member starts from a blank document.
        std::remove(member.m_strPath.c_str());
        m_pDocument->Clear();
        if (!bRead) {
            // The error code reports a member that failed to load or parse.
            nError = kErrorXml;
            WriteLog("%s , Url is error : %s", szMethod, member.m_strPath.c_str());
            return false;
        }
        (kind == kServer ? bServer : kind == kAttribute ? bAttribute : bVersion) = true;
    }
    // All three roles are required; the version flags are only updated once every one was read.
    if (!bVersion) {
        WriteLog("%s , Get Version.xml Failed", szMethod);
        return false;
    }
    if (!bServer) {
        WriteLog("%s , Get Server.xml Failed", szMethod);
        return false;
    }
    if (!bAttribute) {
        WriteLog("%s , Get Attribute.xml Failed", szMethod);
        return false;
    }
    UpdateVersionFlags();
    return true;
}

bool TzkLoadConfig::LoadTorrent(const std::string& strVersion, TzkProgressCallback pfnProgress,
                                void* pUser) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::LoadTorrent";
    const auto found = m_mapVersion.find(strVersion);
    if (found == m_mapVersion.end()) {
        WriteLog("%s , Get Version is error,VersionId=%s", szMethod, m_strVersion.c_str());
        return false;
    }
    const TzkVersionInfo& version = found->second;
    // These fields take the chosen version's values before the URL checks below, so they stay
    // changed even when a check fails.
    m_strTorrentFileUrl = version.m_strTorrentFileUrl;
    m_vecDownFileUrl = version.m_vecDownFileUrl;
    m_nTotalSize = version.m_nFileSize;
    m_strVersion = version.m_strId;
    if (version.m_strTorrentListUrl.find("http://") == std::string::npos) {
        WriteLog("%s , VersionId=%s,TorrentUrl=%s", szMethod, strVersion.c_str(),
                 version.m_strTorrentListUrl.c_str());
        return false;
    }
    for (const std::string& mirror : m_vecDownFileUrl) {
        if (mirror.find("http://") == std::string::npos) {
            WriteLog("%s , VersionId=%s,DownFileAdrUrl=%s", szMethod, strVersion.c_str(),
                     mirror.c_str());
            return false;
        }
    }
    // Cleared only after the checks pass, so a refused version leaves the previous entries in
    // place.
    m_vecTorrentFile.clear();
    // A local code: failures here are reported only through the false result and the log.
    int nError = 100;
    std::vector<TzkPackageMember> members;
    m_xmlFile.GetDownloader().SetCallback(pfnProgress, pUser);
    if (!m_xmlFile.LoadConfig(version.m_strTorrentListUrl, members, nError)) {
        WriteLog("%s , Url is error : %s", szMethod, version.m_strTorrentListUrl.c_str());
        return false;
    }
    // Falls back to the list URL itself when no member named Torrent.xml is found.
    std::string listPath = version.m_strTorrentListUrl;
    std::vector<std::string> entryNames;
    for (const TzkPackageMember& member : members) {
        if (member.m_strName.find("Torrent.xml") != std::string::npos) {
            listPath = member.m_strPath;
        } else {
            // Each other member becomes an entry with an empty second field and 0. Its name goes
            // into entryNames at the same index, which is the order ReadTorrentConfig receives
            // them in.
            m_vecTorrentFile.push_back(TzkTorrentFileEntry{member.m_strPath, std::string(), 0});
            entryNames.push_back(member.m_strName);
        }
    }
    if (!m_xmlFile.Load(*m_pDocument, listPath, pfnProgress, pUser, nError)) {
        WriteLog("%s , Url is error : %s", szMethod, listPath.c_str());
        return false;
    }
    // The document is cleared right after reading, whatever the outcome.
    const bool bRead = ReadTorrentConfig(*m_pDocument, entryNames);
    m_pDocument->Clear();
    if (!bRead) {
        WriteLog("%s , ReadTorrentConfig is failed,TorrentUrl = %s", szMethod, listPath.c_str());
        return false;
    }
    return true;
}

uint32_t TzkLoadConfig::GetBlockSize() const {
    // A block travels in one wire message with room to spare for its header fields.
    constexpr int32_t kMaxBlockKiB = 1024;
    constexpr uint32_t kDefaultBlockSize = 8192;
    // PieceBlockSize is in KiB. The default of 8 gives 8192 bytes and 16 gives 16384. Values of 0
    // or below, or above 1024 (for example 2000), fall back to 8192.
    return m_nPieceBlockSize > 0 && m_nPieceBlockSize <= kMaxBlockKiB
               ? static_cast<uint32_t>(m_nPieceBlockSize) * 1024
               : kDefaultBlockSize;
}

} // namespace CPEER
} // namespace TZK
