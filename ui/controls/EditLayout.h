#pragma once

#include "ui/controls/EditText.h"
#include "ui/resources/TextPainter.h"

#include <map>
#include <utility>
#include <vector>

namespace BrimbleUI {

// Sizes of single characters in a font, measured once each.
class GlyphMetrics {
public:
    TextSize Of(IFont* font, char32_t character);
    void Forget() { m_sizes.clear(); }

private:
    std::map<std::pair<IFont*, char32_t>, TextSize> m_sizes;
};

// One line of an edit box: the positions it holds, the width left over (negative when an item
// did not fit and could not wrap), its height and its top in the content.
struct EditLine {
    int first = 0;
    int count = 0;
    int remaining = 0;
    int height = 0;
    int top = 0;
};

// How the items of an edit's text are set into lines.
struct EditLayoutOptions {
    int width = 0;            // the text area's width
    bool wrap = false;        // "Multiline": wrap by character
    bool password = false;    // every character set as "*"
    IFont* ownFont = nullptr; // used for every run with "Simple"
    bool simple = false;
    int lineHeight = 12;
    int spacing = 4;
};

// The lines of an edit box. Items are placed in order: each character of a text or link (a pair
// of surrogates as one), each image, and each line break, which opens a new line that begins with
// it (a break at the very start leaves an empty first line before it).
class EditLayout {
public:
    void Build(const EditText& text, const EditLayoutOptions& options, GlyphMetrics& metrics);

    const std::vector<EditLine>& Lines() const { return m_lines; }
    int ContentHeight() const { return m_contentHeight; }
    int Spacing() const { return m_spacing; }
    // The width of the item at a position (0 for breaks and the second half of a pair).
    int WidthAt(int position) const;
    // The line that shows a caret at `position`; with `atLineEnd` a position where a wrapped line
    // ends belongs to that line rather than to the next. -1 without lines.
    int LineOf(int position, bool atLineEnd = false) const;
    // The caret's x at `position` on line `line`.
    int XOf(int line, int position) const;
    // The line at a height of the content (the nearest one above or below it).
    int LineAt(int y) const;
    // The boundary on `line` nearest to x: a point on the right half of an item lands after it.
    int PositionAt(int line, int x) const;
    // The item of `line` that covers x, or -1 beside all of them.
    int ItemAt(int line, int x) const;
    // The position where a line's text ends (before the break that starts the next line).
    int LineEnd(int line) const;
    // True when a line begins with a break.
    bool StartsWithBreak(int line) const;
    // The width of all items, for single-line edits.
    int TotalWidth() const { return m_totalWidth; }

private:
    std::vector<EditLine> m_lines;
    std::vector<int> m_widths;
    std::vector<bool> m_breaks; // which positions hold a break
    std::vector<bool> m_starts; // which positions begin an item (not the second half of a pair)
    int m_contentHeight = 0;
    int m_spacing = 4;
    int m_totalWidth = 0;
};

} // namespace BrimbleUI
