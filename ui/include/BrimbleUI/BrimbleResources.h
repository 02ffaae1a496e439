#pragma once

// Skin resources: the XML of a skin package, images, fonts, backgrounds and their loaders.
// Objects handed out carry one reference for the caller and are released through their own
// interface operations, never by delete.

#include "BrimbleUI/BrimbleTypes.h"

#include <map>
#include <string>

namespace BrimbleUI {

class BRIMBLE_API IXmlNode {
public:
    virtual const char16_t* GetName() = 0;
    // All character data of the element concatenated; empty when there is none.
    virtual const char16_t* GetText() = 0;
    virtual IXmlNode* GetParent() = 0;
    virtual IXmlNode* GetPrevSibling() = 0;
    virtual IXmlNode* GetNextSibling() = 0;
    virtual IXmlNode* GetFirstChild() = 0;
    virtual IXmlNode* GetLastChild() = 0;
    virtual IXmlNode* FindChild(const char16_t* name) = 0;
    // The next child called `name` after `after` when that is a child of this node, else the
    // first such child.
    virtual IXmlNode* FindNextChild(IXmlNode* after, const char16_t* name) = 0;
    virtual unsigned GetAttributeCount() = 0;
    virtual const char16_t* GetAttributeName(unsigned index) = 0;
    virtual const char16_t* GetAttributeValue(unsigned index) = 0;
    virtual int GetAttributeInt(const char16_t* name, int defaultValue) = 0;
    virtual const char16_t* GetAttribute(const char16_t* name, const char16_t* defaultValue) = 0;

protected:
    virtual ~IXmlNode() = default;
};

class BRIMBLE_API IXmlParser {
public:
    // The bytes are the complete document; nonzero when it parsed and every element closed.
    virtual int Parse(const char* data, int length) = 0;
    // `key` is the skin path followed by the name of an entry of the skin package.
    virtual int Load(const char16_t* key) = 0;
    virtual IXmlNode* GetRoot() = 0;
    virtual IXmlParser* AddRef() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IXmlParser() = default;
};

// One XML file of a skin and the files it imports.
class BRIMBLE_API IXmlWndRes {
public:
    // The definition of that kind and name under a file's "Resource" element; files are
    // searched in the order of their names.
    virtual IXmlNode* FindNode(const char16_t* kind, const char16_t* name) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IXmlWndRes() = default;
};

class BRIMBLE_API IImage {
public:
    // Draws the source rectangle (the whole image when null) scaled into dst.
    virtual int Draw(HDC dc, const RECT* dst, const RECT* src, int grey) = 0;
    // Nine-grid with stretch margins, else scaled (stretch) or at most natural size.
    virtual int DrawInRect(HDC dc, const RECT* dst, int grey, int stretch) = 0;
    virtual int DrawAt(HDC dc, int x, int y, int grey) = 0;
    // Natural size at (x, y), rotated by `angle` degrees about (cx, cy).
    virtual int DrawRotated(HDC dc, int x, int y, int cx, int cy, float angle) = 0;
    // Natural size at (x, y), every pixel's alpha multiplied by `alpha` (0.0-1.0).
    virtual int DrawAlpha(HDC dc, int x, int y, float alpha) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void Release() = 0;
    virtual IImage* AddRef() = 0;
    virtual unsigned GetFrameCount() = 0;
    virtual void SelectFrame(unsigned index) = 0;
    // Milliseconds; 0 for still images.
    virtual int GetFrameDelay(unsigned index) = 0;
    virtual int SaveToFile(const char16_t* path) = 0;

protected:
    virtual ~IImage() = default;
};

class BRIMBLE_API IFont {
public:
    virtual HFONT GetHandle() = 0;
    virtual void Release() = 0;
    virtual IFont* AddRef() = 0;

protected:
    virtual ~IFont() = default;
};

// Style bits of a font.
constexpr std::uint32_t FONT_ITALIC = 0x1;
constexpr std::uint32_t FONT_UNDERLINE = 0x2;
constexpr std::uint32_t FONT_STRIKEOUT = 0x4;

// Fills a rectangle: an image, a solid colour or a two-colour gradient.
class BRIMBLE_API IBackground {
public:
    virtual int Draw(HDC dc, const RECT* rect, int stretch) = 0;
    virtual IBackground* Copy() = 0;
    virtual void Destroy() = 0;

protected:
    virtual ~IBackground() = default;
};

class BRIMBLE_API IResMgr {
public:
    // Names the skin package; `reload` nonzero marks a skin change. Forgets cached images.
    virtual int SetSkinFile(const char16_t* path, int reload) = 0;
    virtual const char16_t* GetSkinFile() = 0;
    virtual IFont* LoadFont(const char16_t* face, int height, int weight,
                            std::uint32_t styleBits) = 0;
    // With `relative` nonzero the file is an entry of the skin package, else a full key.
    virtual IImage* LoadImage(const char16_t* file, int left, int top, int right, int bottom,
                              int relative) = 0;
    virtual IImage* LoadImage(const char16_t* file, int relative) = 0;
    virtual IXmlWndRes* LoadXmlWndRes(const char16_t* xmlFile) = 0;
    // The icons every new top-level window gets; the manager keeps a reference to each.
    virtual int SetIcon(HICON big, HICON small) = 0;
    virtual HICON GetIcon(int big) = 0;

protected:
    virtual ~IResMgr() = default;
};

// Loaders of skin XML elements. Each follows the element's "use" attribute to the definition of
// the same kind in `res` first.
BRIMBLE_API int LoadColor(IXmlWndRes* res, IXmlNode* node, Color& color);
BRIMBLE_API int LoadMarginInfo(IXmlWndRes* res, IXmlNode* node, MarginInfo& margins);
BRIMBLE_API IImage* LoadImageW(IXmlWndRes* res, IXmlNode* node);
BRIMBLE_API IFont* LoadFont(IXmlWndRes* res, IXmlNode* node);
BRIMBLE_API IBackground* LoadBackground(IXmlWndRes* res, IXmlNode* node);
BRIMBLE_API void LoadImageList(IXmlWndRes* res, IXmlNode* node,
                               std::map<std::u16string, IBackground*>& images);
BRIMBLE_API void LoadFontList(IXmlWndRes* res, IXmlNode* node,
                              std::map<std::u16string, IFont*>& fonts);
BRIMBLE_API void LoadColorList(IXmlWndRes* res, IXmlNode* node,
                               std::map<std::u16string, Color>& colors);

} // namespace BrimbleUI
