/*
 * Turns one torrent description XML into a TzkFileDescription and accepts it only when every check
 * passes. Load fetches and parses the document through TzkLoadXmlFile; ReadTorrent then walks the
 * file elements, and ReadFile validates each one and writes it into the single member
 * m_fileDescription. Any failure resets that description, so callers see either a complete,
 * consistent one or an empty one. Load also clears the parsed document afterwards and turns every
 * failure into error 101.
 */
#include "config/TzkLoadTorrent.h"

#include "config/TzkBase64.h"
#include "config/TzkXmlHelper.h"
#include "core/TzkLog.h"

#include <tinyxml2.h>

#include <cstdint>
#include <limits>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// Every failure in this file is logged under Load's name, whichever method found it.
constexpr const char* kMethod = "TZK::CPEER::TzkLoadTorrent::Load";

// Logs and returns false, so each check can end with return Fail(...).
bool Fail(const char* szWhat, const std::string& strValue) {
    WriteLog("%s error=%s,value=%s", kMethod, szWhat, strValue.c_str());
    return false;
}

} // namespace

// The 255 limit counts bytes, not characters. Bytes below 0x20 include NUL and newline; bytes of
// 0x80 and above pass, so UTF-8 names are accepted.
bool TzkLoadTorrent::IsPlainFileName(const std::string& strName) {
    if (strName.empty() || strName.size() > 255 || strName == "." || strName == "..") {
        return false;
    }
    for (const char c : strName) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

TzkLoadTorrent::TzkLoadTorrent() : m_pDocument(std::make_unique<tinyxml2::XMLDocument>()) {}

TzkLoadTorrent::~TzkLoadTorrent() = default;

bool TzkLoadTorrent::Load(int& nError, const std::string& strPath, TzkProgressCallback pfnProgress,
                          void* pUser) {
    // Resetting first means a failed load never leaves an earlier description visible.
    m_fileDescription.Reset();
    bool bOk = m_xmlFile.Load(*m_pDocument, strPath, pfnProgress, pUser, nError) &&
               ReadTorrent(*m_pDocument);
    // The document is cleared on both outcomes, so no parsed text is held between loads.
    m_pDocument->Clear();
    if (!bOk) {
        WriteLog("%s error=%s,filePath=%s", kMethod, "load torrent description failed.",
                 strPath.c_str());
        m_fileDescription.Reset();
        // Any failure sets 101, replacing a download error code the loader may have set.
        nError = kErrorXml;
    }
    return bOk;
}

bool TzkLoadTorrent::ReadTorrent(const tinyxml2::XMLDocument& document) {
    m_fileDescription.Reset();
    const tinyxml2::XMLElement* pRoot = XmlFindRoot(document, "Torrent");
    if (pRoot == nullptr) {
        return Fail("no Torrent root", std::string());
    }
    bool bAnyFile = false;
    for (const tinyxml2::XMLElement* pFile = pRoot->FirstChildElement(); pFile != nullptr;
         pFile = pFile->NextSiblingElement()) {
        if (!XmlNameIs(pFile, "file")) {
            continue;
        }
        if (!ReadFile(pFile)) {
            m_fileDescription.Reset();
            return false;
        }
        bAnyFile = true;
    }
    if (!bAnyFile) {
        return Fail("no file element", std::string());
    }
    // Too few digests are caught here; too many are already refused inside ReadFile.
    if (m_fileDescription.m_pieceDigests.size() != m_fileDescription.m_nPieceCount) {
        const std::string counts = std::to_string(m_fileDescription.m_pieceDigests.size()) + "/" +
                                   std::to_string(m_fileDescription.m_nPieceCount);
        m_fileDescription.Reset();
        return Fail("digest count differs from piecenum", counts);
    }
    return true;
}

bool TzkLoadTorrent::ReadFile(const tinyxml2::XMLElement* pFile) {
    std::string name;
    std::string size;
    std::string md5;
    std::string pieceCount;
    std::string pieceSize;
    if (!XmlAttribute(pFile, "filename", name) || !XmlAttribute(pFile, "filesize", size) ||
        !XmlAttribute(pFile, "md5", md5) || !XmlAttribute(pFile, "piecenum", pieceCount) ||
        !XmlAttribute(pFile, "piecesize", pieceSize)) {
        return Fail("file element lacks filename, filesize, md5, piecenum or piecesize", name);
    }
    if (!IsPlainFileName(name)) {
        return Fail("file name is not a plain file name", name);
    }
    if (!TzkFileId::IsValidText(md5)) {
        return Fail("md5 is not 32 hexadecimal digits", md5);
    }
    uint64_t nSize = 0;
    uint64_t nCount = 0;
    uint64_t nPieceSize = 0;
    // A zero-byte file has no pieces; it is still created and verified like any other.
    if (!XmlParseUnsigned(size, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()),
                          nSize)) {
        return Fail("filesize is not a 64-bit number", size);
    }
    // The piece size must be between 1 and kMaxPieceSize; zero is excluded because it is the
    // divisor below.
    if (!XmlParseUnsigned(pieceSize, kMaxPieceSize, nPieceSize) || nPieceSize == 0) {
        return Fail("piecesize is out of range (1 to 16777216)", pieceSize);
    }
    // The piece count must equal the size divided by the piece size, rounded up. Example: size
    // 10,000,000 with piece size 4,194,304 gives 14,194,303 / 4,194,304 = 3, and size 0 gives 0.
    // The sum cannot overflow, because the size is at most the int64_t maximum and the piece size
    // at most 16 MiB.
    if (!XmlParseUnsigned(pieceCount, static_cast<uint64_t>(std::numeric_limits<int32_t>::max()),
                          nCount) ||
        nCount != (nSize + nPieceSize - 1) / nPieceSize) {
        return Fail("piecenum does not match filesize and piecesize", pieceCount);
    }
    std::string check;
    // The check attribute is optional; m_bCheck is on only when its text reads as exactly 1.
    XmlAttribute(pFile, "check", check);

    TzkFileDescription& description = m_fileDescription;
    description.m_strFileName = name;
    description.m_nFileSize = static_cast<int64_t>(nSize);
    description.m_fileKey.Set(md5.c_str());
    description.m_nPieceCount = static_cast<uint32_t>(nCount);
    description.m_nPieceSize = static_cast<uint32_t>(nPieceSize);
    description.m_bCheck = XmlAtoi(check) == 1;
    // Every child of the file element is taken as a piece, whatever its name. Each needs a base64
    // sha1 attribute that decodes to exactly TzkDigest::kBytes bytes.
    for (const tinyxml2::XMLElement* pPiece = pFile->FirstChildElement(); pPiece != nullptr;
         pPiece = pPiece->NextSiblingElement()) {
        std::string text;
        std::vector<uint8_t> digest;
        if (!XmlAttribute(pPiece, "sha1", text) || !Base64Decode(text, digest) ||
            digest.size() != TZK::CORE::TzkDigest::kBytes) {
            return Fail("piece without a valid 20-byte sha1", text);
        }
        // The guard runs before the append, so the digests never outnumber the declared pieces.
        if (description.m_pieceDigests.size() >= nCount) {
            return Fail("more digests than pieces", pieceCount);
        }
        description.m_pieceDigests.emplace_back(digest.data());
    }
    return true;
}

} // namespace CPEER
} // namespace TZK
