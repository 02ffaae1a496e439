#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <string_view>

namespace BrimbleUI {

// Layout words of DrawText, as the text controls combine them.
enum TextFormat : unsigned {
    DT_LEFT = 0x0,
    DT_TOP = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
};

struct TextSize {
    int width;
    int height;
};

// The colour text is drawn with, until changed (black in a new context). Alpha is ignored:
// text is opaque.
void SetTextColor(HDC dc, Color color);

// Draws `text` inside `rect` (clipped to it) with `font` (a default face when null) in the
// current text colour. Without DT_WORDBREAK the text is one line; DT_END_ELLIPSIS shortens a line
// that does not fit at its end, DT_PATH_ELLIPSIS drops whole folders from the middle of a path
// ("/home/…/Games/Ashmoor") and keeps its end. Returns the height of the text drawn.
int DrawText(HDC dc, IFont* font, std::u16string_view text, const RECT& rect, unsigned format);

// Draws `text` in one line with its top-left at (x, y), unclipped, in the current text colour.
void DrawTextAt(HDC dc, IFont* font, std::u16string_view text, int x, int y);

// Size of `text` set in one line.
TextSize MeasureText(IFont* font, std::u16string_view text);
// Size of `text` word-wrapped to lines at most `width` wide (as DrawText with DT_WORDBREAK sets
// it).
TextSize MeasureWrappedText(IFont* font, std::u16string_view text, int width);

} // namespace BrimbleUI
