#pragma once

#include "BrimbleUI/BrimbleResources.h"
#include "ui/resources/ResMgr.h"

#include <pango/pango.h>

namespace BrimbleUI {

// A skin font: a pango description made from a face, a height in the usual sign convention
// (negative: character height in pixels; positive: cell height), a weight (400 normal, 700
// bold) and style bits. Shared by reference count, cached by its description.
class CFont final : public IFont {
public:
    // Null when the face is empty.
    static CFont* Create(CResMgr* resMgr, const CResMgr::FontKey& key);
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    HFONT GetHandle() override { return m_description; }
    void Release() override;
    IFont* AddRef() override;

    bool Underline() const { return (std::get<3>(m_key) & FONT_UNDERLINE) != 0; }
    bool StrikeOut() const { return (std::get<3>(m_key) & FONT_STRIKEOUT) != 0; }
    // Called when the resource manager goes away first.
    void DetachFromResMgr() { m_resMgr = nullptr; }

private:
    CFont(CResMgr* resMgr, CResMgr::FontKey key, PangoFontDescription* description);
    ~CFont() override;

    CResMgr* m_resMgr;
    CResMgr::FontKey m_key;
    PangoFontDescription* m_description;
    int m_refs = 1;
};

} // namespace BrimbleUI
