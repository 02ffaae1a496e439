#include "ui/resources/ResMgr.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/FileSystem.h"
#include "ui/resources/Font.h"
#include "ui/resources/FontAliases.h"
#include "ui/resources/Image.h"
#include "ui/resources/SkinText.h"
#include "ui/resources/UiLog.h"
#include "ui/resources/XmlNode.h"
#include "ui/resources/XmlParser.h"
#include "ui/resources/XmlWndRes.h"

namespace BrimbleUI {

namespace {

// Removes a cache entry only when it still names the object that is going away: the image
// cache may have been emptied and refilled under the same name meanwhile.
template <typename Map, typename Key, typename Object>
void ForgetEntry(Map& cache, const Key& key, const Object* object) {
    const auto found = cache.find(key);
    if (found != cache.end() && found->second == object) {
        cache.erase(found);
    }
}

} // namespace

CResMgr::CResMgr() {
    InstallFontAliases();
}

CResMgr::~CResMgr() {
    // Objects still held by someone outlive the manager; they must not call back into it.
    for (auto& entry : m_images) {
        entry.second->DetachFromResMgr();
    }
    for (auto& entry : m_fonts) {
        entry.second->DetachFromResMgr();
    }
    for (auto& entry : m_xml) {
        entry.second->DetachFromResMgr();
    }
    // "hold" files live as long as the manager, which lives as long as the process.
    for (CXmlParser* parser : m_held) {
        parser->Release();
    }
    SetIcon(nullptr, nullptr);
}

int CResMgr::SetSkinFile(const char16_t* path, int reload) {
    m_skinPath = path != nullptr ? path : u"";
    m_reload = reload != 0;
    for (auto& entry : m_images) {
        entry.second->DetachFromResMgr();
    }
    m_images.clear();
    return 0;
}

IFont* CResMgr::LoadFont(const char16_t* face, int height, int weight, std::uint32_t styleBits) {
    if (face == nullptr) {
        return nullptr;
    }
    FontKey key{face, height, weight, styleBits};
    const auto cached = m_fonts.find(key);
    if (cached != m_fonts.end()) {
        return cached->second->AddRef();
    }
    CFont* font = CFont::Create(this, key);
    if (font == nullptr) {
        UiLog("cannot create font \"%s\"", Utf16ToUtf8(face).c_str());
        return nullptr;
    }
    m_fonts.emplace(std::move(key), font);
    return font;
}

IImage* CResMgr::LoadImage(const char16_t* file, int left, int top, int right, int bottom,
                           int relative) {
    const MarginInfo margins{left, top, right, bottom};
    return LoadImageEntry(file, &margins, relative);
}

IImage* CResMgr::LoadImage(const char16_t* file, int relative) {
    return LoadImageEntry(file, nullptr, relative);
}

IImage* CResMgr::LoadImageEntry(const char16_t* file, const MarginInfo* margins, int relative) {
    if (file == nullptr || *file == u'\0') {
        return nullptr;
    }
    // The cache key is the name alone: a later request with other margins gets the first image.
    const std::u16string name = file;
    const auto cached = m_images.find(name);
    if (cached != m_images.end()) {
        return cached->second->AddRef();
    }
    std::vector<char> bytes;
    if (!ReadSkinEntry(relative != 0 ? m_skinPath + name : name, bytes)) {
        return nullptr;
    }
    auto* image = new CImage(
        this, name, margins != nullptr ? std::optional<MarginInfo>(*margins) : std::nullopt);
    if (!image->Decode(std::move(bytes))) {
        image->Release();
        return nullptr;
    }
    m_images.emplace(name, image);
    return image;
}

IXmlWndRes* CResMgr::LoadXmlWndRes(const char16_t* xmlFile) {
    if (xmlFile == nullptr) {
        return nullptr;
    }
    auto* res = new CXmlWndRes(this);
    res->AddFile(xmlFile);
    return res;
}

int CResMgr::SetIcon(HICON big, HICON small) {
    // References first, so that passing the current icons again keeps them alive.
    for (HICON icon : {big, small}) {
        if (icon != nullptr) {
            icon->AddRef();
        }
    }
    for (HICON icon : {m_bigIcon, m_smallIcon}) {
        if (icon != nullptr) {
            icon->Release();
        }
    }
    m_bigIcon = big;
    m_smallIcon = small;
    return 1;
}

bool CResMgr::ReadSkinEntry(const std::u16string& key, std::vector<char>& bytes) const {
    // The key is the skin path followed by the entry name.
    if (m_skinPath.empty() || key.size() <= m_skinPath.size() ||
        key.compare(0, m_skinPath.size(), m_skinPath) != 0) {
        UiLog("\"%s\" is not an entry of the skin package \"%s\"", Utf16ToUtf8(key).c_str(),
              Utf16ToUtf8(m_skinPath).c_str());
        return false;
    }
    const std::string entry = Utf16ToUtf8(key.substr(m_skinPath.size()));
    FileSystem package;
    if (!package.Open(Utf16ToUtf8(m_skinPath))) {
        return false;
    }
    if (!package.ReadFile(entry, bytes)) {
        UiLog("skin entry \"%s\" not found", entry.c_str());
        return false;
    }
    return true;
}

CXmlParser* CResMgr::GetXmlParser(const std::u16string& name) {
    const auto cached = m_xml.find(name);
    if (cached != m_xml.end()) {
        cached->second->AddRef();
        return cached->second;
    }
    auto* parser = new CXmlParser(this);
    if (parser->Load((m_skinPath + name).c_str()) == 0) {
        UiLog("skin XML \"%s\" left out", Utf16ToUtf8(name).c_str());
        parser->Release();
        return nullptr;
    }
    parser->SetCacheName(name);
    m_xml.emplace(name, parser);
    // A file marked "hold" stays parsed for the life of the process.
    if (EqualsIgnoreCase(parser->Root()->GetAttribute(u"hold", u""), u"true")) {
        m_held.push_back(parser);
        parser->AddRef();
    }
    return parser;
}

void CResMgr::ForgetXmlParser(const std::u16string& name, const CXmlParser* parser) {
    ForgetEntry(m_xml, name, parser);
}

void CResMgr::ForgetImage(const std::u16string& name, const CImage* image) {
    ForgetEntry(m_images, name, image);
}

void CResMgr::ForgetFont(const FontKey& key, const CFont* font) {
    ForgetEntry(m_fonts, key, font);
}

} // namespace BrimbleUI
