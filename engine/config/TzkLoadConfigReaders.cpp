// The readers of Server.xml, Attribute.xml, Version.xml and Torrent.xml.
#include "config/TzkLoadConfig.h"

#include "config/TzkFileId.h"
#include "config/TzkXmlHelper.h"
#include "core/TzkLog.h"

#include <tinyxml2.h>

#include <cstdint>
#include <limits>

#include <strings.h>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// UTF-16 code units of a UTF-8 text: four-byte sequences need two.
size_t Utf16Units(const std::string& strText) {
    size_t nUnits = 0;
    for (const char c : strText) {
        const auto byte = static_cast<unsigned char>(c);
        // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx) as the start of one
        // character; lead bytes of 0xF0 and above start four-byte sequences, which need a
        // surrogate pair in UTF-16. Example: one ASCII letter, one two-byte character and one
        // four-byte character make 7 bytes and count 1+1+2 = 4 units.
        if ((byte & 0xC0) != 0x80) {
            nUnits += byte >= 0xF0 ? 2 : 1;
        }
    }
    return nUnits;
}

// Accepts a URL of at most kMaxUrlLength (511) characters; a longer one is logged under szMethod
// and szWhat, and every caller then fails its whole file.
bool UrlFits(const std::string& strUrl, const char* szMethod, const char* szWhat) {
    if (strUrl.size() <= TzkLoadConfig::kMaxUrlLength) {
        return true;
    }
    WriteLog("%s , %s is too long,Length=%d", szMethod, szWhat, static_cast<int>(strUrl.size()));
    return false;
}

// Reads the optional fileSize attribute: when it is absent, bPresent is false, nSize is untouched
// and the result is true. When it is present, it must pass XmlParseUnsigned with the int64_t
// maximum as its limit, so the cast below cannot turn negative; otherwise it is logged and the
// reader fails.
bool ReadFileSize(const tinyxml2::XMLElement* pElement, const char* szMethod, bool& bPresent,
                  int64_t& nSize) {
    std::string text;
    bPresent = XmlAttribute(pElement, "fileSize", text);
    if (!bPresent) {
        return true;
    }
    uint64_t nValue = 0;
    if (!XmlParseUnsigned(text, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()),
                          nValue)) {
        WriteLog("%s , fileSize is invalid : %s", szMethod, text.c_str());
        return false;
    }
    nSize = static_cast<int64_t>(nValue);
    return true;
}

} // namespace

// Walks the children of the Config root once and dispatches on element name, ignoring unknown
// names. Results are appended to m_vecTracker, m_vecNatServer, m_setSuperNode and m_vecPingUrl
// rather than replacing them. A false stops the walk and fails the file, and whatever was appended
// before stays.
bool TzkLoadConfig::ReadServerConfig(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* pRoot = XmlFindRoot(document, "Config");
    if (pRoot == nullptr) {
        return false;
    }
    for (const tinyxml2::XMLElement* pChild = pRoot->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (XmlNameIs(pChild, "tracker")) {
            // AddTrackerList returns true on every path; bad tracker or NAT entries are skipped
            // inside it, so this branch cannot fail the file.
            if (!AddTrackerList(pChild, m_vecTracker)) {
                return false;
            }
        } else if (XmlNameIs(pChild, "NAT")) {
            if (!AddTrackerList(pChild, m_vecNatServer)) {
                return false;
            }
        } else if (XmlNameIs(pChild, "UploadLog")) {
            if (!ReadUploadLog(pChild)) {
                return false;
            }
        } else if (XmlNameIs(pChild, "SuperNode")) {
            for (const tinyxml2::XMLElement* pNode = pChild->FirstChildElement(); pNode != nullptr;
                 pNode = pNode->NextSiblingElement()) {
                std::string ip;
                // Entries with no ip or an empty one are skipped; repeated ips collapse into one
                // set entry.
                if (XmlAttribute(pNode, "ip", ip) && !ip.empty()) {
                    m_setSuperNode.insert(ip);
                }
            }
        } else if (XmlNameIs(pChild, "PingUrl")) {
            for (const tinyxml2::XMLElement* pUrl = pChild->FirstChildElement(); pUrl != nullptr;
                 pUrl = pUrl->NextSiblingElement()) {
                std::string url;
                // Children without text are skipped, but a single overlong URL rejects the whole
                // Server.xml.
                if (XmlElementText(pUrl, url)) {
                    if (!UrlFits(url, "TZK::CPEER::TzkLoadConfig::ReadServerConfig", "PingUrl")) {
                        return false;
                    }
                    m_vecPingUrl.push_back(url);
                }
            }
        }
    }
    return true;
}

// Each child needs both ip and port. The port must parse within 65535 and be non-zero, and
// m_resolveHost must turn the ip into an IPv4 address. A failing entry is logged and skipped, so
// the list may end up empty while the file still counts as read. szMethod names ReadServerConfig,
// so the log points at the file-level reader.
bool TzkLoadConfig::AddTrackerList(const tinyxml2::XMLElement* pElement,
                                   std::vector<TzkServerAddress>& vecAddresses) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::ReadServerConfig";
    for (const tinyxml2::XMLElement* pServer = pElement->FirstChildElement(); pServer != nullptr;
         pServer = pServer->NextSiblingElement()) {
        std::string ip;
        std::string port;
        if (!XmlAttribute(pServer, "ip", ip) || !XmlAttribute(pServer, "port", port)) {
            WriteLog("%s , %s entry without ip or port skipped", szMethod, pElement->Name());
            continue;
        }
        uint64_t nPort = 0;
        TzkServerAddress address;
        // m_resolveHost is invoked unchecked, so it must hold a callable before ReadServerConfig
        // runs; an empty std::function would throw here.
        if (!XmlParseUnsigned(port, 65535, nPort) || nPort == 0 ||
            !m_resolveHost(ip, address.m_nIP)) {
            WriteLog("%s , %s entry skipped : ip=%s,port=%s", szMethod, pElement->Name(),
                     ip.c_str(), port.c_str());
            continue;
        }
        address.m_nPort = static_cast<uint16_t>(nPort);
        vecAddresses.push_back(address);
    }
    return true;
}

// Each attribute is optional, and a missing one keeps the field's current value. bUpload is on for
// any text other than exactly "false", so "0" also turns it on. The port goes through XmlAtoi and
// is converted to uint16_t.
bool TzkLoadConfig::ReadUploadLog(const tinyxml2::XMLElement* pElement) {
    std::string value;
    if (XmlAttribute(pElement, "bUpload", value)) {
        m_bUpload = value != "false";
    }
    if (XmlAttribute(pElement, "port", value)) {
        m_nUploadPort = static_cast<uint16_t>(XmlAtoi(value));
    }
    struct Text {
        const char* szName;
        std::string* pValue;
    };
    for (const Text& text : {Text{"ip", &m_strUploadIP}, Text{"user", &m_strUploadUser},
                             Text{"pwd", &m_strUploadPwd}}) {
        if (!XmlAttribute(pElement, text.szName, value)) {
            continue;
        }
        // The limit counts UTF-16 units, not bytes: at most 23. An overlong text fails the whole
        // Server.xml; texts assigned earlier in this loop stay set.
        if (Utf16Units(value) > kMaxUploadTextUnits) {
            WriteLog("%s , UploadLog %s is too long", "TZK::CPEER::TzkLoadConfig::ReadServerConfig",
                     text.szName);
            return false;
        }
        *text.pValue = value;
    }
    return true;
}

// Only the items inside Attribute sections count. Each item is matched by name against
// GetAttributes, and unknown names are ignored silently. Fields that no item names keep their
// current values, because this reader applies no defaults. Once the root is found, the result is
// always true.
bool TzkLoadConfig::ReadAttributeConfig(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* pRoot = XmlFindRoot(document, "Config");
    if (pRoot == nullptr) {
        return false;
    }
    for (const tinyxml2::XMLElement* pSection = pRoot->FirstChildElement(); pSection != nullptr;
         pSection = pSection->NextSiblingElement()) {
        if (!XmlNameIs(pSection, "Attribute")) {
            continue;
        }
        for (const tinyxml2::XMLElement* pItem = pSection->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement()) {
            AddAttribute(pItem);
        }
    }
    return true;
}

// Linear search of the table, where the first entry whose name matches wins. An entry with pnValue
// stores the XmlAtoi value. Otherwise pbValue becomes true only for exactly 1, so "2" turns a flag
// off. An element without text is logged and leaves its field unchanged.
void TzkLoadConfig::AddAttribute(const tinyxml2::XMLElement* pElement) {
    for (const TzkAttributeInfo& attribute : GetAttributes()) {
        if (!XmlNameIs(pElement, attribute.szName)) {
            continue;
        }
        std::string text;
        if (!XmlElementText(pElement, text)) {
            WriteLog("%s , Text is null", "TZK::CPEER::TzkLoadConfig::AddAttribute");
            return;
        }
        const int32_t nValue = XmlAtoi(text);
        if (attribute.pnValue != nullptr) {
            this->*attribute.pnValue = nValue;
        } else {
            this->*attribute.pbValue = nValue == 1;
        }
        return;
    }
}

// Only Version children are read. The first AddVersion failure fails the file, and the versions
// already added stay in m_mapVersion.
bool TzkLoadConfig::ReadVersionConfig(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* pRoot = XmlFindRoot(document, "Config");
    if (pRoot == nullptr) {
        return false;
    }
    for (const tinyxml2::XMLElement* pChild = pRoot->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (XmlNameIs(pChild, "Version") && !AddVersion(pChild)) {
            return false;
        }
    }
    return true;
}

// DownFileAdrUrl children accumulate, while for TorrentFileUrl and TorrentListUrl the last one
// wins. Every child's text, even under an unknown name, must fit the URL limit. The id and the
// optional fileSize are read after the children.
bool TzkLoadConfig::AddVersion(const tinyxml2::XMLElement* pElement) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::AddVersion";
    TzkVersionInfo version;
    for (const tinyxml2::XMLElement* pChild = pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        std::string url;
        if (!XmlElementText(pChild, url)) {
            continue;
        }
        if (!UrlFits(url, szMethod, pChild->Name())) {
            return false;
        }
        if (XmlNameIs(pChild, "DownFileAdrUrl")) {
            version.m_vecDownFileUrl.push_back(url);
        } else if (XmlNameIs(pChild, "TorrentFileUrl")) {
            version.m_strTorrentFileUrl = url;
        } else if (XmlNameIs(pChild, "TorrentListUrl")) {
            version.m_strTorrentListUrl = url;
        }
    }
    XmlAttribute(pElement, "id", version.m_strId);
    bool bPresent = false;
    if (!ReadFileSize(pElement, szMethod, bPresent, version.m_nFileSize)) {
        return false;
    }
    // A version without an id, or with an id already in the table, is dropped without failing the
    // file, so the first entry for an id wins.
    if (version.m_strId.empty() || HasVersion(version.m_strId)) {
        return true;
    }
    // The first version stored always becomes m_latestVersion, and a later one replaces it only
    // when CompareVersion says it is strictly newer. Example: reading "1.0.9" and then "1.0.10"
    // leaves "1.0.10" as latest.
    const bool bNewest = m_latestVersion.m_strId.empty() ||
                         CompareVersion(version.m_strId, m_latestVersion.m_strId) >= 1;
    if (bNewest) {
        m_latestVersion = version;
    }
    m_mapVersion.emplace(version.m_strId, std::move(version));
    return true;
}

// vecMemberNames runs parallel to m_vecTorrentFile. A Torrent element filters both at the moment
// it is read, so the torrent entries must already be loaded. Seed elements add mirror URLs.
bool TzkLoadConfig::ReadTorrentConfig(const tinyxml2::XMLDocument& document,
                                      std::vector<std::string>& vecMemberNames) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::ReadTorrentConfig";
    const tinyxml2::XMLElement* pRoot = XmlFindRoot(document, "Config");
    if (pRoot == nullptr) {
        return false;
    }
    for (const tinyxml2::XMLElement* pChild = pRoot->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (XmlNameIs(pChild, "Torrent")) {
            bool bPresent = false;
            int64_t nSize = 0;
            if (!ReadFileSize(pChild, szMethod, bPresent, nSize)) {
                return false;
            }
            if (bPresent) {
                // The total size changes only when the attribute is present; a later Torrent
                // element overrides an earlier one.
                m_nTotalSize = nSize;
            }
            std::vector<std::string> fragments;
            for (const tinyxml2::XMLElement* pName = pChild->FirstChildElement(); pName != nullptr;
                 pName = pName->NextSiblingElement()) {
                std::string text;
                if (XmlElementText(pName, text)) {
                    // Fragments and names are both lowercased, so matching is a case-insensitive
                    // substring test. Example: the fragment "data" keeps a member named
                    // "Game/DATA01.pak".
                    fragments.push_back(XmlLower(text));
                }
            }
            // Only the descriptions the list names stay; the names are matched against each
            // member's own name in the archive.
            std::vector<TzkTorrentFileEntry> kept;
            std::vector<std::string> keptNames;
            for (size_t i = 0; i < m_vecTorrentFile.size(); ++i) {
                const std::string& name =
                    i < vecMemberNames.size() ? vecMemberNames[i] : m_vecTorrentFile[i].m_strPath;
                const std::string lower = XmlLower(name);
                // With no fragments nothing matches, and every entry is removed. An entry is kept
                // at most once even when several fragments match, and it keeps its original order.
                for (const std::string& fragment : fragments) {
                    if (lower.find(fragment) != std::string::npos) {
                        kept.push_back(m_vecTorrentFile[i]);
                        keptNames.push_back(name);
                        break;
                    }
                }
            }
            // Swapping both vectors together keeps them parallel for the caller.
            m_vecTorrentFile.swap(kept);
            vecMemberNames.swap(keptNames);
        } else if (XmlNameIs(pChild, "seed")) {
            if (!AddSeedUrl(pChild)) {
                return false;
            }
        }
    }
    return true;
}

// A child with no non-empty md5 attribute or no text is logged and skipped. An md5 that TzkFileId
// does not accept as text fails the whole file.
bool TzkLoadConfig::AddSeedUrl(const tinyxml2::XMLElement* pSeed) {
    const char* szMethod = "TZK::CPEER::TzkLoadConfig::AddSeedUrl";
    for (const tinyxml2::XMLElement* pChild = pSeed->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        std::string md5;
        std::string url;
        const bool bHasMd5 = XmlAttribute(pChild, "md5", md5) && !md5.empty();
        const bool bHasUrl = XmlElementText(pChild, url);
        if (!bHasMd5) {
            WriteLog("%s error=%s", szMethod, "File MD5 is null.");
            if (!bHasUrl) {
                WriteLog("%s error=%s", szMethod, "URL is null.");
            }
            continue;
        }
        if (!bHasUrl) {
            WriteLog("%s MD5=%s error=%s", szMethod, md5.c_str(), "URL is null.");
            continue;
        }
        if (!TzkFileId::IsValidText(md5)) {
            WriteLog("%s MD5=%s error=%s", szMethod, md5.c_str(), "MD5 is not 32 hex digits.");
            return false;
        }
        // ftp URLs are stored as given in one flat list, without their md5.
        if (XmlNameIs(pChild, "ftp")) {
            if (!UrlFits(url, szMethod, "ftp")) {
                return false;
            }
            m_vecFtpSeedUrl.push_back(url);
            continue;
        }
        // Children other than ftp and http are ignored, but only after passing the md5 checks
        // above.
        if (!XmlNameIs(pChild, "http")) {
            continue;
        }
        const size_t start = url.find_first_not_of('/');
        const std::string path = start == std::string::npos ? std::string() : url.substr(start);
        for (std::string& mirror : m_vecDownFileUrl) {
            while (!mirror.empty() && mirror.back() == '/') {
                mirror.pop_back();
            }
            std::string full = mirror;
            if (!full.empty()) {
                full += '/';
            }
            full += path;
            if (!UrlFits(full, szMethod, "http seed")) {
                return false;
            }
            // Duplicates are found by a case-insensitive comparison of the whole URL, so URLs that
            // differ only in case are stored once, in the first spelling seen.
            std::vector<std::string>& urls = m_mapHttpSeed[md5];
            bool bKnown = false;
            for (const std::string& known : urls) {
                bKnown = bKnown || strcasecmp(known.c_str(), full.c_str()) == 0;
            }
            if (!bKnown) {
                urls.push_back(full);
            }
        }
    }
    return true;
}

} // namespace CPEER
} // namespace TZK
