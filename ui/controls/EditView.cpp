// CEdit: the lines, the vertical scroll bar and offset, the left shift of single-line edits, the
// caret, size reports and painting.

#include "ui/controls/Edit.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

constexpr Color kCaretColor{102, 102, 102, 255};
constexpr Color kSelectionText{255, 255, 255, 255};
constexpr Color kSelectionBack{10, 36, 106, 255};
// kLineSpacing is the gap between lines and is also part of each scroll step.
constexpr int kLineSpacing = 4;
// Positions travel in the high word of scroll messages.
constexpr int kLargestScroll = 0xFFFF;

// The one or two units from position up to next.
std::u16string_view CharactersAt(const std::u16string& buffer, int position, int next) {
    return std::u16string_view(buffer).substr(static_cast<size_t>(position),
                                              static_cast<size_t>(next - position));
}

} // namespace

// ---- layout -------------------------------------------------------------------------------------

bool CEdit::LayoutPutOff() const {
    // Layout waits while the edit is hidden, while its text is being set or while it is minimized;
    // Relayout marks it pending and Paint catches up.
    return !IsVisible() || m_settingText || m_minimized;
}

// The visible scroll bar's width is taken off, and the result never goes below 0.
int CEdit::TextWidth() const {
    int width = RectWidth(ClientRect());
    if (m_vertical != nullptr && m_vertical->IsVisible()) {
        width -= RectWidth(m_vertical->Rect());
    }
    return std::max(0, width);
}

EditLayoutOptions CEdit::LayoutOptions(int width) const {
    EditLayoutOptions options;
    options.width = width;
    options.wrap = Has(UIES_MULTILINE);
    options.password = Has(UIES_PASSWORD);
    options.simple = Has(UIES_SIMPLE);
    options.ownFont = m_font.Get();
    options.lineHeight = m_lineHeight;
    options.spacing = kLineSpacing;
    return options;
}

void CEdit::Relayout() {
    if (LayoutPutOff()) {
        m_layoutPending = true;
        return;
    }
    m_layoutPending = false;
    LayOutNow();
}

void CEdit::LayOutNow() {
    m_layout.Build(m_text, LayoutOptions(TextWidth()), m_metrics);
    UpdateScrollBar();
    const int lines = static_cast<int>(m_layout.Lines().size());
    if (lines != m_lineCount) {
        const int old = m_lineCount;
        m_lineCount = lines;
        // LPARAM packs the old count in the high word and the new count in the low word: 3 lines
        // becoming 4 gives 0x00030004. A refusal stops before scrolling, the caret, the repaint
        // and the size report.
        if (Has(UIES_LINECHANGE) &&
            !NotifyParent(UIM_EDIT_LINECHANGE, static_cast<WPARAM>(NameParam()),
                          (static_cast<LPARAM>(old) << 16) | lines)) {
            return;
        }
    }
    ScrollToCaret();
    UpdateShift();
    UpdateCaret();
    InvalidateRect(nullptr);
    ReportSize();
}

void CEdit::UpdateScrollBar() {
    if (m_vertical == nullptr) {
        m_offset = 0;
        return;
    }
    const int height = RectHeight(ClientRect());
    if (m_layout.ContentHeight() > height) {
        if (!m_vertical->IsVisible()) {
            // The bar takes its width from the text: the lines are set again, narrower.
            m_vertical->ShowWindow(1, 0);
            m_layout.Build(m_text, LayoutOptions(TextWidth()), m_metrics);
        }
        m_vertical->SendMessageW(
            UIM_SCROLL_SETMAX,
            static_cast<WPARAM>(std::min(m_layout.ContentHeight(), kLargestScroll)), 0);
        m_vertical->SendMessageW(UIM_SCROLL_SETPAGE, static_cast<WPARAM>(height), 0);
    } else {
        // Hiding the bar widens the text area, so the lines are rebuilt wider.
        if (m_vertical->IsVisible()) {
            m_vertical->ShowWindow(0, 0);
            m_layout.Build(m_text, LayoutOptions(TextWidth()), m_metrics);
        }
        m_offset = 0;
    }
}

int CEdit::LargestOffset() const {
    // Content 200 high in a client 80 high gives 120.
    return std::max(0, m_layout.ContentHeight() - RectHeight(ClientRect()));
}

void CEdit::SetOffset(int offset) {
    // Clamps the offset, moves the bar's thumb, then moves the caret and repaints.
    m_offset = std::clamp(offset, 0, LargestOffset());
    if (m_vertical != nullptr && m_vertical->IsVisible()) {
        m_vertical->SendMessageW(UIM_SCROLL_SETPOS, static_cast<WPARAM>(m_offset), 0);
    }
    UpdateCaret();
    InvalidateRect(nullptr);
}

void CEdit::ScrollToCaret() {
    const std::vector<EditLine>& lines = m_layout.Lines();
    // The caret's line comes from ActiveEnd(), with m_atLineEnd choosing the upper line at a wrap.
    const int line = m_layout.LineOf(ActiveEnd(), m_atLineEnd);
    if (line < 0 || m_vertical == nullptr || !m_vertical->IsVisible()) {
        // Without a visible bar everything fits, so the offset returns to 0.
        if (m_offset != 0 && (m_vertical == nullptr || !m_vertical->IsVisible())) {
            m_offset = 0;
        }
        return;
    }
    const EditLine& at = lines[static_cast<size_t>(line)];
    const int height = RectHeight(ClientRect());
    int offset = m_offset;
    // A line above the view scrolls up to its top.
    if (at.top < offset) {
        offset = at.top;
    }
    // Down from line top to line top until the caret's line is whole in view.
    for (size_t next = 0; next < lines.size() && at.top + at.height > offset + height; ++next) {
        // Tops 0, 16, 32 and 48, heights 12, client 30, caret on the line at 48, starting from
        // offset 0: the offset goes 0, 16, 32 and stops once 60 fits under 62, so the view always
        // begins on a line top.
        offset = std::max(offset, lines[next].top);
    }
    SetOffset(offset);
}

void CEdit::ScrollBy(unsigned code, int position) {
    if (m_vertical == nullptr || !m_vertical->IsVisible()) {
        return;
    }
    // Line and page steps are the same size, line height plus spacing, which is 16 for 12-pixel
    // lines.
    const int step = m_lineHeight + kLineSpacing;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        SetOffset(m_offset - step);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetOffset(position);
        break;
    case SB_TOP:
        SetOffset(0);
        break;
    case SB_BOTTOM:
        SetOffset(LargestOffset());
        break;
    case SB_ENDSCROLL:
        break;
    default:
        // Line down, page down and any other code all step down.
        SetOffset(m_offset + step);
        break;
    }
}

void CEdit::UpdateShift() {
    m_shiftChars = 0;
    m_shiftPixels = 0;
    const int width = TextWidth();
    // This applies only to single-line edits whose text is wider than the area. Whole characters
    // are dropped from the left until the rest fits, but at most one fewer than lie before the
    // caret: a caret after the third character allows two.
    if (Has(UIES_MULTILINE) || m_layout.TotalWidth() <= width) {
        return;
    }
    // As few characters as let the end show, but the one before the caret stays in view.
    int before = 0;
    for (int position = 0; position < Caret(); position = m_text.Next(position)) {
        ++before;
    }
    const int total = m_layout.TotalWidth();
    for (int position = 0; position < m_text.Length() && m_shiftChars < before - 1;
         position = m_text.Next(position)) {
        if (total - m_shiftPixels <= width) {
            break;
        }
        m_shiftPixels += m_layout.WidthAt(position);
        ++m_shiftChars;
    }
}

// ---- caret and reports --------------------------------------------------------------------------

int CEdit::CaretLine() const {
    // m_atLineEnd counts only while no selection end is moving.
    return m_layout.LineOf(Caret(), m_atLineEnd && m_moving == Moving::None);
}

POINT CEdit::CaretPoint() const {
    const int line = CaretLine();
    if (line < 0) {
        return POINT{0, -m_offset};
    }
    const EditLine& at = m_layout.Lines()[static_cast<size_t>(line)];
    // Client coordinates: the shift and the offset are subtracted, and without lines x is 0.
    return POINT{m_layout.XOf(line, Caret()) - m_shiftPixels, at.top - m_offset};
}

void CEdit::UpdateCaret() {
    CFrameWnd* host = Host();
    if (host == nullptr) {
        return;
    }
    // The caret is shown only while the edit is focused and is not a read-only combo part.
    const bool shown = host->GetFocus() == this && !(IsReadOnly() && IsCompositePart());
    if (!shown) {
        if (host->CaretOwner() == this) {
            host->HideCaret();
        }
        return;
    }
    const int line = CaretLine();
    const int height =
        line >= 0 ? m_layout.Lines()[static_cast<size_t>(line)].height : m_lineHeight;
    const POINT point = CaretPoint();
    // Showing the caret draws the window at once: only when it moved.
    const RECT caret{point.x, point.y, point.x + 1, point.y + height};
    if (host->CaretOwner() == this && caret == m_caretShown) {
        return;
    }
    m_caretShown = caret;
    host->ShowCaret(this, point.x, point.y, height, kCaretColor);
}

void CEdit::ReportSize() {
    if (!Has(UIES_REQUESTSIZE)) {
        return;
    }
    const int width = RectWidth(ClientRect());
    const int height = m_layout.ContentHeight();
    // Sent once per change of client width or content height, reporting the content height plus
    // the top and bottom margins.
    if (width == m_reportedWidth && height == m_reportedHeight) {
        return;
    }
    m_reportedWidth = width;
    m_reportedHeight = height;
    NotifyParent(UIM_EDIT_REQUESTSIZE, static_cast<WPARAM>(NameParam()),
                 Margins().top + Margins().bottom + height);
}

// ---- painting -----------------------------------------------------------------------------------

void CEdit::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    // Catches up on a layout that LayoutPutOff postponed.
    if (m_layoutPending && !LayoutPutOff()) {
        m_layoutPending = false;
        LayOutNow();
    }
    const int height = RectHeight(ClientRect());
    const std::vector<EditLine>& lines = m_layout.Lines();
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        const EditLine& at = lines[static_cast<size_t>(line)];
        const int y = at.top - m_offset;
        // Lines above the view are skipped; tops only grow, so the first line below the view ends
        // the loop.
        if (y + at.height <= 0) {
            continue;
        }
        if (y >= height) {
            break;
        }
        // x starts at minus the shift, so characters shifted out fall left of the client.
        PaintLine(dc, line, -m_shiftPixels, y);
    }
}

void CEdit::PaintLine(HDC dc, int line, int x, int y) {
    const EditLine& at = m_layout.Lines()[static_cast<size_t>(line)];
    const std::u16string& buffer = m_text.Buffer();
    const bool simple = Has(UIES_SIMPLE);
    const bool password = Has(UIES_PASSWORD);
    for (int position = at.first; position < at.first + at.count;) {
        // Stepping by Next paints a surrogate pair once, and the layout's widths put each item
        // where hit testing finds it.
        const int next = m_text.Next(position);
        const int width = m_layout.WidthAt(position);
        const EditRun* run = m_text.RunAt(position);
        if (run == nullptr || run->kind == RunKind::Break) {
            position = next;
            continue;
        }
        // Selection is tested per position against [m_selStart, m_selEnd).
        const bool selected = position >= m_selStart && position < m_selEnd;
        if (selected) {
            cairo_save(dc);
            cairo_rectangle(dc, x, y, width, at.height);
            cairo_set_source_rgb(dc, kSelectionBack.red / 255.0, kSelectionBack.green / 255.0,
                                 kSelectionBack.blue / 255.0);
            cairo_fill(dc);
            cairo_restore(dc);
        }
        if (run->kind == RunKind::Image) {
            if (run->image) {
                // Images and glyphs both sit on the line's bottom.
                run->image->DrawAt(dc, x, y + at.height - run->image->GetHeight(), 0);
            }
        } else {
            IFont* font = simple ? m_font.Get() : run->font.Get();
            const std::u16string_view character =
                password ? std::u16string_view(u"*") : CharactersAt(buffer, position, next);
            const int glyphHeight =
                m_metrics.Of(font, password ? U'*' : CharacterAt(buffer, position)).height;
            // Selected text takes the selection colour; otherwise the edit's own colour under
            // UIES_SIMPLE, else the run's colour.
            SetTextColor(dc, selected ? kSelectionText : simple ? m_color : run->color);
            DrawTextAt(dc, font, character, x, y + at.height - glyphHeight);
        }
        x += width;
        position = next;
    }
}

} // namespace BrimbleUI
