/*
 * Builds reference-counted fonts from a resource-manager key of face, height, weight and style
 * bits, each held as a pango font description. A negative height is the em height in pixels, a
 * positive height is the whole line (ascent plus descent) in pixels, and zero gives 12 pixels. An
 * empty face gives no font. The last Release tells the resource manager to forget the font and
 * then deletes it.
 */
#include "ui/resources/Font.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/FontAliases.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace BrimbleUI {

namespace {

// A height of 0 asks for the default size.
constexpr int kDefaultPixelHeight = 12;
// Weight 0 means "any"; pango knows 100 to 1000.
constexpr int kNormalWeight = 400;

// The character (em) height that gives a line of `cellHeight` pixels in this face.
double EmHeightForCell(PangoFontDescription* description, int cellHeight) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fontMap);
    // The face is first loaded at the cell height itself to measure its ascent plus descent, which
    // is in pango units.
    pango_font_description_set_absolute_size(description, cellHeight * PANGO_SCALE);
    double emHeight = cellHeight;
    if (PangoFont* font = pango_font_map_load_font(fontMap, context, description)) {
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        const int cell =
            pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        if (cell > 0) {
            // For a 20-pixel cell and metrics of 24 pixels (24*1024 units), the em height is
            // 20*20*1024/24576, about 16.7 pixels.
            emHeight = static_cast<double>(cellHeight) * cellHeight * PANGO_SCALE / cell;
        }
        pango_font_metrics_unref(metrics);
        g_object_unref(font);
    }
    g_object_unref(context);
    return emHeight;
}

} // namespace

CFont* CFont::Create(CResMgr* resMgr, const CResMgr::FontKey& key) {
    const auto& [face, height, weight, styleBits] = key;
    if (face.empty()) {
        return nullptr;
    }
    InstallFontAliases();
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, Utf16ToUtf8(face).c_str());
    pango_font_description_set_weight(
        description,
        static_cast<PangoWeight>(weight > 0 ? std::clamp(weight, 100, 1000) : kNormalWeight));
    pango_font_description_set_style(
        description, (styleBits & FONT_ITALIC) != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    double emHeight = kDefaultPixelHeight;
    if (height < 0) {
        emHeight = -static_cast<double>(height);
    } else if (height > 0) {
        emHeight = EmHeightForCell(description, height);
    }
    // This replaces the size set while measuring.
    pango_font_description_set_absolute_size(description, emHeight * PANGO_SCALE);
    return new CFont(resMgr, key, description);
}

CFont::CFont(CResMgr* resMgr, CResMgr::FontKey key, PangoFontDescription* description)
    : m_resMgr(resMgr), m_key(std::move(key)), m_description(description) {}

CFont::~CFont() {
    pango_font_description_free(m_description);
}

void CFont::Release() {
    if (--m_refs > 0) {
        return;
    }
    // A font made without a resource manager is deleted without telling anyone.
    if (m_resMgr != nullptr) {
        m_resMgr->ForgetFont(m_key, this);
    }
    delete this;
}

IFont* CFont::AddRef() {
    ++m_refs;
    return this;
}

} // namespace BrimbleUI
