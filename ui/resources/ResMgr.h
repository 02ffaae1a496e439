#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace BrimbleUI {

class CFont;
class CImage;
class CXmlParser;

// The resource manager: the skin package path and the caches of parsed XML files, images and
// fonts. The caches hold no references: an object leaves its cache with its last reference.
// Used on the UI thread only.
class CResMgr final : public IResMgr {
public:
    CResMgr();
    ~CResMgr() override;
    CResMgr(const CResMgr&) = delete;
    CResMgr& operator=(const CResMgr&) = delete;

    int SetSkinFile(const char16_t* path, int reload) override;
    const char16_t* GetSkinFile() override { return m_skinPath.c_str(); }
    IFont* LoadFont(const char16_t* face, int height, int weight, std::uint32_t styleBits) override;
    IImage* LoadImage(const char16_t* file, int left, int top, int right, int bottom,
                      int relative) override;
    IImage* LoadImage(const char16_t* file, int relative) override;
    IXmlWndRes* LoadXmlWndRes(const char16_t* xmlFile) override;
    int SetIcon(HICON big, HICON small) override;
    HICON GetIcon(int big) override { return big != 0 ? m_bigIcon : m_smallIcon; }

    // Set while a skin change rebuilds existing windows.
    bool IsReloading() const { return m_reload; }

    // Reads an entry of the skin package; `key` is the skin path followed by the entry name.
    bool ReadSkinEntry(const std::u16string& key, std::vector<char>& bytes) const;
    // A parser for the skin XML file `name` with one reference for the caller: the cached one,
    // or a newly loaded one that enters the cache. Null (with a log line) when the file cannot
    // be read or parsed.
    CXmlParser* GetXmlParser(const std::u16string& name);

    // Called by objects whose last reference went.
    void ForgetXmlParser(const std::u16string& name, const CXmlParser* parser);
    void ForgetImage(const std::u16string& name, const CImage* image);
    using FontKey = std::tuple<std::u16string, int, int, std::uint32_t>;
    void ForgetFont(const FontKey& key, const CFont* font);

private:
    IImage* LoadImageEntry(const char16_t* file, const MarginInfo* margins, int relative);

    std::u16string m_skinPath;
    bool m_reload = false;
    std::map<std::u16string, CImage*> m_images;
    std::map<FontKey, CFont*> m_fonts;
    std::map<std::u16string, CXmlParser*> m_xml;
    std::vector<CXmlParser*> m_held;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

} // namespace BrimbleUI
