/*
 * Lays out, draws and measures skin text with Pango on a Cairo context that serves as the HDC.
 * SetUp gives each layout its font, its underline and strikeout attributes and its UTF-8 text;
 * DrawText then chooses wrapping or ellipsizing, places the layout by the alignment bits and draws
 * it clipped to the rectangle, while DrawTextAt draws one unclipped line. Measuring builds a
 * layout on a context of its own from the default Cairo font map, so sizes are known without a
 * drawing context, and CompactPath relies on it to drop folders from a path before DrawText
 * ellipsizes whatever is still too long.
 */
#include "ui/resources/TextPainter.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/Font.h"
#include "ui/resources/FontAliases.h"

#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace BrimbleUI {

namespace {

constexpr int kDefaultFontPixels = 12;

const PangoFontDescription* DefaultFont() {
    // Built once on first use and kept for the life of the process: Sans at 12 pixels absolute,
    // used whenever a null font is passed.
    static PangoFontDescription* description = [] {
        PangoFontDescription* made = pango_font_description_from_string("Sans");
        pango_font_description_set_absolute_size(made, kDefaultFontPixels * PANGO_SCALE);
        return made;
    }();
    return description;
}

void SetUp(PangoLayout* layout, IFont* font, std::u16string_view text) {
    InstallFontAliases();
    pango_layout_set_font_description(layout, font != nullptr ? font->GetHandle() : DefaultFont());
    // Underline and strikeout are read only from a CFont, so any other IFont gets its face alone.
    auto* skinFont = dynamic_cast<CFont*>(font);
    if (skinFont != nullptr && (skinFont->Underline() || skinFont->StrikeOut())) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (skinFont->Underline()) {
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        }
        if (skinFont->StrikeOut()) {
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        }
        // The layout takes its own reference to the list, so the local one is dropped straight
        // after.
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    // Pango takes UTF-8 with an explicit byte length.
    const std::string utf8 = Utf16ToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
}

// A path too wide for `width` loses whole folders from its middle, so that what is shown stays
// readable and the end (the folder the path leads to) stays whole: "/home/…/Games/Ashmoor". The
// first folder is kept while there is room; when even "…/last" does not fit, the caller shortens
// that at its start.
std::u16string CompactPath(IFont* font, std::u16string_view text, int width) {
    if (MeasureText(font, text).width <= width) {
        return std::u16string(text);
    }
    std::vector<std::u16string_view> parts;
    // Splitting on '/' keeps empty parts: "/home/a" gives "", "home" and "a", and a trailing slash
    // gives a final empty part.
    for (size_t start = 0;;) {
        const size_t slash = text.find(u'/', start);
        parts.push_back(
            text.substr(start, slash == std::u16string_view::npos ? slash : slash - start));
        if (slash == std::u16string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    const size_t count = parts.size();
    // The head: the root and first folder of an absolute path, else the first part.
    const size_t headParts = !parts.empty() && parts[0].empty() ? 2 : 1;
    auto join = [&](size_t from, size_t to) {
        std::u16string joined;
        for (size_t i = from; i < to; ++i) {
            joined += parts[i];
            if (i + 1 < to) {
                joined += u'/';
            }
        }
        return joined;
    };
    // Longer tails are tried first. For "/home/user/Games/Ashmoor" (five parts, head "/home"),
    // tail 3 with the head would omit nothing and is skipped; then "…/user/Games/Ashmoor",
    // "/home/…/Games/Ashmoor", "…/Games/Ashmoor", "/home/…/Ashmoor" and "…/Ashmoor" are tried in
    // turn, and the first that fits is returned.
    for (size_t tail = count > headParts ? count - headParts : 0; tail >= 1; --tail) {
        const std::u16string end = join(count - tail, count);
        for (const bool withHead : {true, false}) {
            const std::u16string candidate =
                withHead ? join(0, headParts) + u"/\u2026/" + end : u"\u2026/" + end;
            // When head and tail together cover every part, nothing would be left out, so that
            // candidate is not tried.
            if (withHead && headParts + tail >= count) {
                continue;
            }
            if (MeasureText(font, candidate).width <= width) {
                return candidate;
            }
        }
    }
    // Nothing fits, so the last part alone is returned for DrawText's start ellipsis to shorten.
    return u"\u2026/" + std::u16string(parts.back());
}

} // namespace

void SetTextColor(HDC dc, Color color) {
    if (dc != nullptr) {
        // Cairo takes channels from 0 to 1, so 255 maps to 1.0 and 128 to about 0.5.
        cairo_set_source_rgb(dc, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
    }
}

int DrawText(HDC dc, IFont* font, std::u16string_view text, const RECT& rect, unsigned format) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Empty text, or an empty or inverted rectangle, draws nothing and reports a height of 0.
    if (dc == nullptr || text.empty() || width <= 0 || height <= 0) {
        return 0;
    }
    // Folders are dropped only from text drawn without DT_WORDBREAK.
    const bool path = (format & DT_PATH_ELLIPSIS) != 0 && (format & DT_WORDBREAK) == 0;
    // `compacted` owns the shortened text, so it must outlive the view that `text` is pointed at.
    const std::u16string compacted = path ? CompactPath(font, text, width) : std::u16string();
    if (path) {
        text = compacted;
    }
    PangoLayout* layout = pango_cairo_create_layout(dc);
    SetUp(layout, font, text);
    const bool multiline = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
    if (multiline) {
        // Pango widths are in Pango units, PANGO_SCALE of them per pixel.
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            // What is left of a path too long for folders to be dropped keeps its end.
            pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) != 0
                                                   ? PANGO_ELLIPSIZE_START
                                                   : PANGO_ELLIPSIZE_END);
        }
    }
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    int x = rect.left;
    int y = rect.top;
    if (multiline) {
        pango_layout_set_alignment(layout, (format & DT_CENTER) != 0  ? PANGO_ALIGN_CENTER
                                           : (format & DT_RIGHT) != 0 ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
    } else {
        if ((format & DT_CENTER) != 0) {
            // With a box 100 wide and text 60 wide, x moves by 20 when centred or by 40 when
            // right-aligned; centred text wider than the box shifts left and the clip cuts both of
            // its sides.
            x += (width - textWidth) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            x += width - textWidth;
        }
        if ((format & DT_VCENTER) != 0) {
            y += (height - textHeight) / 2;
        } else if ((format & DT_BOTTOM) != 0) {
            y += height - textHeight;
        }
    }
    // Saving and restoring keeps the clip from affecting later drawing on the same context.
    cairo_save(dc);
    cairo_rectangle(dc, rect.left, rect.top, width, height);
    cairo_clip(dc);
    cairo_move_to(dc, x, y);
    pango_cairo_show_layout(dc, layout);
    cairo_restore(dc);
    g_object_unref(layout);
    // The height was measured before drawing and covers every wrapped line.
    return textHeight;
}

void DrawTextAt(HDC dc, IFont* font, std::u16string_view text, int x, int y) {
    if (dc == nullptr || text.empty()) {
        return;
    }
    PangoLayout* layout = pango_cairo_create_layout(dc);
    SetUp(layout, font, text);
    // No width is set, so the line is neither wrapped nor ellipsized.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    cairo_move_to(dc, x, y);
    pango_cairo_show_layout(dc, layout);
    g_object_unref(layout);
}

TextSize MeasureText(IFont* font, std::u16string_view text) {
    return MeasureWrappedText(font, text, -1);
}

TextSize MeasureWrappedText(IFont* font, std::u16string_view text, int width) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    // The context comes from the default font map rather than from a drawing surface, so measuring
    // needs no HDC; both objects are released before returning.
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoLayout* layout = pango_layout_new(context);
    SetUp(layout, font, text);
    // A negative width means one unwrapped line, which is what MeasureText asks for.
    if (width < 0) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    TextSize size{0, 0};
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    g_object_unref(layout);
    g_object_unref(context);
    return size;
}

} // namespace BrimbleUI
