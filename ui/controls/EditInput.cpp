// CEdit: keys (seen first as a translate filter), characters, the mouse and the focus.

#include "ui/controls/Edit.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodeRef.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// The node's window rectangle in its own client coordinates.
RECT WindowArea(const CWndKernel& node) {
    // The client origin sits inside the margins, so the window starts at minus them: margins of 3
    // and 2 on a 100 by 40 rect give {-3, -2, 97, 38}.
    const MarginInfo& margins = node.Margins();
    return RECT{-margins.left, -margins.top, RectWidth(node.Rect()) - margins.left,
                RectHeight(node.Rect()) - margins.top};
}

} // namespace

bool CEdit::IsShiftDown() const {
    return Host() != nullptr && Host()->Ui().IsKeyDown(ws::VK_SHIFT);
}

bool CEdit::IsControlDown() const {
    return Host() != nullptr && Host()->Ui().IsKeyDown(ws::VK_CONTROL);
}

// Only WM_KEYDOWN is handled, and only while this edit holds the host's focus; 1 means OnKeyDown
// consumed the key.
int CEdit::PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message != WM_KEYDOWN || Host() == nullptr || Host()->GetFocus() != this) {
        return 0;
    }
    // Whoever hears of a change may destroy the edit while it handles the key.
    const NodeRef keep(this);
    return OnKeyDown(wParam) ? 1 : 0;
}

bool CEdit::OnKeyDown(WPARAM key) {
    const bool control = IsControlDown();
    switch (key) {
    case ws::VK_BACK:
    case ws::VK_DELETE:
        if (!IsReadOnly()) {
            const bool back = key == ws::VK_BACK;
            // A selection is deleted whole; otherwise Backspace removes back to the previous
            // character boundary and Delete up to the next, so a surrogate pair goes as one.
            const bool done = m_selStart != m_selEnd ? DeleteSelection()
                              : back ? DeleteRange(m_text.Previous(m_selStart), m_selStart)
                                     : DeleteRange(m_selStart, m_text.Next(m_selStart));
            if (done) {
                AfterCaretMove();
            }
        }
        return true;
    case ws::VK_LEFT:
    case ws::VK_RIGHT:
    case ws::VK_UP:
    case ws::VK_DOWN:
    case ws::VK_HOME:
    case ws::VK_END:
        return OnNavigationKey(key, IsShiftDown());
    case ws::VK_RETURN: {
        // With UIES_WANTRETURN plain Enter breaks the line and Control+Enter does not; without it
        // only Control+Enter does. Single-line, read-only and password edits leave Enter
        // unconsumed.
        const bool wanted = Has(UIES_WANTRETURN) ? !control : control;
        if (!Has(UIES_MULTILINE) || IsReadOnly() || Has(UIES_PASSWORD) || !wanted) {
            return false;
        }
        if (InsertText(u"\n")) {
            AfterCaretMove();
        }
        return true;
    }
    default:
        break;
    }
    if (!control) {
        return false;
    }
    switch (key) {
    case 'C':
        Copy();
        return true;
    case 'X':
        Cut();
        // The caret is updated after Cut or Paste only if a host remains.
        if (Host() != nullptr) {
            AfterCaretMove();
        }
        return true;
    case 'V':
        Paste();
        if (Host() != nullptr) {
            AfterCaretMove();
        }
        return true;
    case 'A':
        SetSelection(0, m_text.Length(), Moving::End);
        AfterCaretMove();
        return true;
    default:
        return false;
    }
}

bool CEdit::OnNavigationKey(WPARAM key, bool shift) {
    const bool vertical = key == ws::VK_UP || key == ws::VK_DOWN;
    if (vertical && !Has(UIES_MULTILINE)) {
        return false;
    }
    // With Shift the moving end moves: m_selStart when the start is moving, or when nothing is
    // marked and the selection is empty; otherwise m_selEnd.
    const int from =
        shift ? (m_moving == Moving::Start || (m_moving == Moving::None && m_selStart == m_selEnd)
                     ? m_selStart
                     : m_selEnd)
              : m_selStart;
    const std::vector<EditLine>& lines = m_layout.Lines();
    // m_atLineEnd keeps a caret at a wrap point on the upper line, the one it is drawn on.
    const int line = m_layout.LineOf(from, m_atLineEnd);
    int target = from;
    bool atLineEnd = false;
    switch (key) {
    case ws::VK_LEFT:
        target = m_text.Previous(shift ? from : m_selEnd);
        break;
    case ws::VK_RIGHT:
        target = m_text.Next(shift ? from : m_selEnd);
        break;
    case ws::VK_UP:
    case ws::VK_DOWN: {
        // m_goalX keeps the column across successive Up and Down presses, so crossing a short line
        // does not lose it; -1 means the column is taken afresh.
        if (m_goalX < 0) {
            m_goalX = m_layout.XOf(line, from);
        }
        const int next = line + (key == ws::VK_UP ? -1 : 1);
        if (line >= 0 && next >= 0 && next < static_cast<int>(lines.size())) {
            target = m_layout.PositionAt(next, m_goalX);
            // Landing where a wrapped line ends keeps the caret drawn on that line; before a break
            // the position belongs to this line anyway.
            atLineEnd = target == m_layout.LineEnd(next) && !m_layout.StartsWithBreak(next + 1);
        }
        break;
    }
    case ws::VK_HOME:
        if (line >= 0) {
            // Home skips the break that opens a line: a break at 10 gives 11.
            target =
                lines[static_cast<size_t>(line)].first + (m_layout.StartsWithBreak(line) ? 1 : 0);
        }
        break;
    default: // End
        if (line >= 0) {
            target = m_layout.LineEnd(line);
            atLineEnd = !m_layout.StartsWithBreak(line + 1);
        }
        break;
    }
    // The column is saved before ExtendTo or CollapseTo and written back after, so only vertical
    // moves keep it and every other key resets it to -1.
    const int goal = vertical ? m_goalX : -1;
    if (shift) {
        ExtendTo(target);
    } else {
        CollapseTo(target);
    }
    m_goalX = goal;
    m_atLineEnd = atLineEnd;
    AfterCaretMove();
    return true;
}

// Vertical scroll and horizontal shift come first, because the caret's client position is computed
// from both.
void CEdit::AfterCaretMove() {
    ScrollToCaret();
    UpdateShift();
    UpdateCaret();
    InvalidateRect(nullptr);
}

void CEdit::OnChar(char16_t unit) {
    // Units below space, such as Backspace and Enter, are left to OnKeyDown.
    if (unit < u' ' || IsReadOnly()) {
        return;
    }
    std::u16string text;
    // A high surrogate waits for its low half; a lone low half is dropped, and any other unit
    // discards a waiting high surrogate at the reset below.
    if (IsHighSurrogate(unit)) {
        m_pendingHigh = unit;
        return;
    }
    if (IsLowSurrogate(unit)) {
        if (m_pendingHigh == 0) {
            return;
        }
        text = {m_pendingHigh, unit};
    } else {
        text = std::u16string(1, unit);
    }
    m_pendingHigh = 0;
    // Number edits accept only a single unit from '0' to '9'.
    if (Has(UIES_NUMBER) && (text.size() != 1 || unit < u'0' || unit > u'9')) {
        return;
    }
    m_goalX = -1;
    if (InsertText(text) && Host() != nullptr) {
        AfterCaretMove();
    }
}

// ---- mouse --------------------------------------------------------------------------------------

int CEdit::PositionAtPoint(POINT point) {
    // Points are clamped into the text area left of the scroll bar, then moved into content
    // coordinates by m_offset and m_shiftPixels. This also sets m_atLineEnd, so callers save it
    // across the selection change and restore it afterwards.
    const RECT client = ClientRect();
    point.x = std::clamp(point.x, client.left, std::max(client.left, TextWidth() - 1));
    point.y = std::clamp(point.y, client.top, std::max(client.top, client.bottom - 1));
    const int line = m_layout.LineAt(point.y + m_offset);
    if (line < 0) {
        return 0;
    }
    const int position = m_layout.PositionAt(line, point.x + m_shiftPixels);
    m_atLineEnd = position == m_layout.LineEnd(line) && !m_layout.StartsWithBreak(line + 1);
    return position;
}

const EditRun* CEdit::LinkAtPoint(POINT point) {
    const RECT client = ClientRect();
    if (!RectContains(client, point)) {
        return nullptr;
    }
    const int line = m_layout.LineAt(point.y + m_offset);
    const int item = m_layout.ItemAt(line, point.x + m_shiftPixels);
    const EditRun* run = item >= 0 ? m_text.RunAt(item) : nullptr;
    return run != nullptr && run->kind == RunKind::Link ? run : nullptr;
}

bool CEdit::SetHoverLink(const EditRun* link) {
    // A hover is known by its link's start, or -1 for none, so staying on one link sends nothing.
    const int start = link != nullptr ? link->start : -1;
    if (start == m_hoverLink) {
        return true;
    }
    // The leave notice carries the old strings still held in the members; a refusal stops here and
    // is passed back so that the caller stops too.
    if (m_hoverLink >= 0) {
        m_hoverLink = -1;
        if (!NotifyParent(UIM_EDIT_LINKLEAVE, reinterpret_cast<WPARAM>(m_hoverTarget.c_str()),
                          reinterpret_cast<LPARAM>(m_hoverText.c_str()))) {
            return false;
        }
    }
    if (link == nullptr) {
        return true;
    }
    m_hoverLink = start;
    // Keeping copies in members keeps the pointers of the enter notice valid until the hover
    // changes.
    m_hoverTarget = link->data;
    m_hoverText =
        m_text.Buffer().substr(static_cast<size_t>(link->start), static_cast<size_t>(link->length));
    return NotifyParent(UIM_EDIT_LINKENTER, reinterpret_cast<WPARAM>(m_hoverTarget.c_str()),
                        reinterpret_cast<LPARAM>(m_hoverText.c_str()));
}

void CEdit::OnButtonDown(POINT point) {
    // The read-only edit of a combo box is its button's larger part.
    if (IsReadOnly() && IsCompositePart()) {
        CompositeOwner()->SendMessageW(WM_COMMAND, 0, reinterpret_cast<LPARAM>(u"ButtonPart"));
        return;
    }
    const RECT window = WindowArea(*this);
    if (!RectContains(window, point)) {
        return;
    }
    SetCapture();
    SetFocus();
    if (Host() == nullptr) {
        return;
    }
    const int position = PositionAtPoint(point);
    const bool atLineEnd = m_atLineEnd;
    if (IsShiftDown()) {
        ExtendTo(position);
    } else {
        SetSelection(position, position, Moving::End);
    }
    m_atLineEnd = atLineEnd;
    m_dragging = true;
    m_goalX = -1;
    AfterCaretMove();
    if (const EditRun* link = LinkAtPoint(point)) {
        // Local copies keep the strings handed to the parent alive through the notice.
        const std::u16string target = link->data;
        const std::u16string text = m_text.Buffer().substr(static_cast<size_t>(link->start),
                                                           static_cast<size_t>(link->length));
        NotifyParent(UIM_EDIT_LINKCLICKED, reinterpret_cast<WPARAM>(target.c_str()),
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void CEdit::OnMouseMove(POINT point) {
    const RECT window = WindowArea(*this);
    const bool onBar =
        m_vertical != nullptr && m_vertical->IsVisible() && RectContains(m_vertical->Rect(), point);
    // Leaving the window, or moving onto the visible scroll bar, ends both the drag and the hover.
    if (!RectContains(window, point) || onBar) {
        m_dragging = false;
        if (GetCapture() == this) {
            ReleaseCapture();
        }
        SetHoverLink(nullptr);
        return;
    }
    const EditRun* link = LinkAtPoint(point);
    SetCursor((IsReadOnly() && IsCompositePart()) || link != nullptr ? ws::Cursor::Hand
                                                                     : ws::Cursor::IBeam);
    // A refused hover notice, or no drag in progress, stops before the selection is extended.
    if (!SetHoverLink(link) || !m_dragging) {
        return;
    }
    const int position = PositionAtPoint(point);
    const bool atLineEnd = m_atLineEnd;
    ExtendTo(position);
    m_atLineEnd = atLineEnd;
    AfterCaretMove();
}

void CEdit::OnButtonUp(POINT point) {
    if (m_dragging) {
        m_dragging = false;
        ExtendTo(PositionAtPoint(point));
        // Without Shift, the moving end is forgotten once the drag ends.
        if (!IsShiftDown()) {
            m_moving = Moving::None;
        }
        AfterCaretMove();
    }
    const RECT window = WindowArea(*this);
    if (!RectContains(window, point) && GetCapture() == this) {
        ReleaseCapture();
    }
}

void CEdit::OnMouseLeave() {
    if (SetHoverLink(nullptr)) {
        SetCursor(ws::Cursor::Arrow);
    }
}

void CEdit::OnFocus(bool gained, IWindow* other) {
    if (!gained && other != nullptr && other == static_cast<IWindow*>(m_vertical)) {
        // Its own scroll bar: the edit keeps its looks and caret.
        return;
    }
    ShowLook(StateLook());
    if (!gained) {
        // A waiting high surrogate is dropped so that it cannot pair with a unit typed after focus
        // returns.
        m_pendingHigh = 0;
        if (Host() != nullptr && Host()->CaretOwner() == this) {
            Host()->HideCaret();
        }
    } else {
        UpdateCaret();
    }
    NotifyCommand(gained ? UIEN_SETFOCUS : UIEN_KILLFOCUS);
}

} // namespace BrimbleUI
