// CEdit: messages, content changes, the clipboard and the factory.

#include "ui/controls/Edit.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/Scroll.h"
#include "ui/framework/FrameWnd.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// The line height is measured on two ideographs, as tall as any text of the font.
constexpr std::u16string_view kLineSample = u"汉字";

} // namespace

LRESULT CEdit::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam, int& handled) {
    // Handled starts at 1 for every message. Cases that reach the base handler pass it along for
    // the base to set.
    handled = 1;
    switch (message) {
    case UIM_EDIT_SETLOOKS:
        return SetLooks(wParam, reinterpret_cast<IBackground**>(lParam));
    case UIM_EDIT_SETFONT:
        // Share keeps the sender's font. The line height is remeasured and the cached metrics are
        // dropped, because both depend on the font.
        m_font = SkinRef<IFont>::Share(reinterpret_cast<IFont*>(lParam));
        m_lineHeight = MeasureText(m_font.Get(), kLineSample).height;
        m_metrics.Forget();
        Relayout();
        return 1;
    case UIM_EDIT_SETCOLOR:
        if (const auto* color = reinterpret_cast<const Color*>(lParam)) {
            m_color = *color;
        }
        return 1;
    case UIM_EDIT_ATTACHSCROLL:
        return AttachScroll(wParam, reinterpret_cast<IWindow*>(lParam));
    case UIM_EDIT_INSERTLINK:
        return InsertLink(reinterpret_cast<const char16_t*>(wParam),
                          reinterpret_cast<const char16_t*>(lParam));
    case UIM_EDIT_INSERTIMAGE:
        return InsertImage(reinterpret_cast<const char16_t*>(wParam),
                           reinterpret_cast<IImage*>(lParam));
    case UIM_EDIT_IMAGETEXT:
        // The code stands for itself unless an owner filter answered first.
        return static_cast<LRESULT>(wParam);
    case UIM_EDIT_SETREADONLY:
        return SetReadOnly(wParam != 0);
    case UIM_EDIT_SETMAXLENGTH: {
        const auto length = static_cast<std::intptr_t>(wParam);
        // Any value below 1 means no limit (-1). Larger values are capped to fit an int, so 0
        // gives -1 and 500 gives 500.
        m_maxLength =
            length < 1 ? -1 : static_cast<int>(std::min<std::intptr_t>(length, INT32_MAX));
        return 1;
    }
    case UIM_EDIT_CLEAR:
        Clear();
        return 0;
    case UIM_EDIT_GETSEL:
        if (auto* start = reinterpret_cast<int*>(wParam)) {
            *start = m_selStart;
        }
        if (auto* end = reinterpret_cast<int*>(lParam)) {
            *end = m_selEnd;
        }
        return 1;
    case UIM_EDIT_SETSEL: {
        std::intptr_t start = static_cast<std::intptr_t>(wParam);
        std::intptr_t end = lParam;
        // The two ends are put in order first. A start outside the text collapses the caret at the
        // end instead. An end past the text is clipped, so (2, 100) on 10 characters selects [2,
        // 10).
        if (end < start) {
            std::swap(start, end);
        }
        if (start < 0 || start >= m_text.Length()) {
            CollapseTo(m_text.Length());
        } else {
            SetSelection(static_cast<int>(start),
                         static_cast<int>(std::min<std::intptr_t>(end, m_text.Length())),
                         Moving::None);
        }
        ScrollToCaret();
        UpdateShift();
        UpdateCaret();
        InvalidateRect(nullptr);
        return 1;
    }
    case UIM_SETTEXT: {
        // While the flag is set, layout is put off across the several inserts. With a host, the
        // flag is cleared and one Relayout follows.
        m_settingText = true;
        // The text goes in like typing: in place of the selection, split at line feeds, and
        // refused if it exceeds the limit.
        InsertText(reinterpret_cast<const char16_t*>(lParam) != nullptr
                       ? std::u16string_view(reinterpret_cast<const char16_t*>(lParam))
                       : std::u16string_view());
        if (Host() != nullptr) {
            m_settingText = false;
            Relayout();
        }
        return 1;
    }
    case UIM_GETTEXTLENGTH:
        // This is the length of the given-out text, in which images count as their text, not the
        // length of the run buffer.
        return static_cast<LRESULT>(GiveOut(0, m_text.Length()).size());
    case UIM_GETTEXT:
        return CopyTextOut(wParam, reinterpret_cast<char16_t*>(lParam));
    case UIM_SETMARGIN: {
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        Relayout();
        return result;
    }
    case UIM_QUERYTABSTOP:
        // Multi-line edits answer 0 to the tab-stop query and single-line ones answer 1.
        return Has(UIES_MULTILINE) ? 0 : 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        // This breaks instead of returning, so the base handler still sees the leave.
        break;
    case WM_CAPTURECHANGED:
        m_dragging = false;
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel scrolls the edit that holds the pointer since it was clicked.
        if (GetCapture() == this) {
            // The signed high word is the wheel delta. A positive delta pages up, and zero or
            // negative pages down.
            const auto delta = static_cast<std::int16_t>(HighWord(wParam));
            ScrollBy(delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        }
        return 0;
    case WM_VSCROLL:
        ScrollBy(LowWord(wParam), static_cast<int>(HighWord(wParam)));
        return 0;
    case WM_SETFOCUS:
        OnFocus(true, reinterpret_cast<IWindow*>(lParam));
        return 0;
    case WM_KILLFOCUS:
        OnFocus(false, reinterpret_cast<IWindow*>(lParam));
        return 0;
    case UIM_ENABLE:
        ShowLook(StateLook());
        // The look follows the new state, then the message continues to the base handler.
        break;
    case WM_SHOWWINDOW:
        if (wParam != 0 && m_layoutPending) {
            // Shown again: the layout put off meanwhile happens now (after the node is visible).
            const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
            Relayout();
            return result;
        }
        break;
    case WM_SIZE: {
        // A wParam of 1 marks the edit minimised, which puts layout off. Relayout runs after the
        // base has handled the size.
        m_minimized = wParam == 1;
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        Relayout();
        return result;
    }
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CEdit::OnCreated() {
    // This records whether the filter was added, so OnDestroying removes only one that exists.
    m_filterAdded = AddTranslateFilter(this) != 0;
}

void CEdit::OnDestroying() {
    if (m_filterAdded) {
        RemoveTranslateFilter(this);
        m_filterAdded = false;
    }
}

// ---- looks and state ----------------------------------------------------------------------------

LRESULT CEdit::SetLooks(WPARAM count, IBackground** looks) {
    if (looks == nullptr || count < 1) {
        return 0;
    }
    // At most four looks are adopted, one per Look value; any further array entries are left
    // untouched.
    const WPARAM taken = std::min<WPARAM>(count, 4);
    for (WPARAM index = 0; index < taken; ++index) {
        m_looks[index] = SkinRef<IBackground>::Adopt(looks[index]);
    }
    ShowLook(LookNormal);
    return 1;
}

CEdit::Look CEdit::StateLook() {
    if (!IsEnabled()) {
        return LookDisable;
    }
    if (IsReadOnly()) {
        return LookReadOnly;
    }
    return Host() != nullptr && Host()->GetFocus() == this ? LookFocus : LookNormal;
}

void CEdit::ShowLook(Look look) {
    m_look = look;
    // A missing look falls back to the normal one.
    const SkinRef<IBackground>& shown = m_looks[look] ? m_looks[look] : m_looks[LookNormal];
    IBackground* background = shown.Get();
    if (background != nullptr) {
        background->Copy();
    }
    int handled = 0;
    // This calls the base handler directly, so CEdit's own switch is bypassed.
    CWndKernel::ProcessMessage(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background), handled);
}

LRESULT CEdit::SetReadOnly(bool readOnly) {
    // The result is the previous read-only bit (UIES_READONLY or 0), not a success flag.
    const LRESULT previous = IsReadOnly() ? UIES_READONLY : 0;
    SetStyle(readOnly ? (Style() | UIES_READONLY) : (Style() & ~UIES_READONLY));
    ShowLook(StateLook());
    UpdateCaret();
    return previous;
}

LRESULT CEdit::AttachScroll(WPARAM direction, IWindow* bar) {
    // Any direction other than UISB_ATTACH_HORZ goes to the vertical slot.
    if (!AttachScrollBar(*this, direction == UISB_ATTACH_HORZ ? m_horizontal : m_vertical,
                         direction, bar)) {
        return 0;
    }
    // A horizontal bar stays hidden: the edit never needs one.
    Relayout();
    return 1;
}

// ---- selection ----------------------------------------------------------------------------------

void CEdit::SetSelection(int start, int end, Moving moving) {
    // The ends are ordered and then passed through m_text.Snap, so start never exceeds end.
    m_selStart = m_text.Snap(std::min(start, end));
    m_selEnd = m_text.Snap(std::max(start, end));
    m_moving = moving;
    // A new selection drops any end-of-line placement of the caret.
    m_atLineEnd = false;
    InvalidateRect(nullptr);
}

void CEdit::CollapseTo(int position) {
    SetSelection(position, position, Moving::None);
}

void CEdit::ExtendTo(int position) {
    position = m_text.Snap(position);
    if (m_moving == Moving::None) {
        // With no moving end, a collapsed caret extends from its start, and an existing selection
        // from its end.
        m_moving = m_selStart == m_selEnd ? Moving::Start : Moving::End;
    }
    if (m_moving == Moving::Start) {
        // Crossing the fixed end swaps the roles. For example, [5, 8] moving Start and extended to
        // 10 becomes [8, 10] moving End.
        if (position > m_selEnd) {
            m_selStart = m_selEnd;
            m_selEnd = position;
            m_moving = Moving::End;
        } else {
            m_selStart = position;
        }
    } else if (position < m_selStart) {
        m_selEnd = m_selStart;
        m_selStart = position;
        m_moving = Moving::Start;
    } else {
        m_selEnd = position;
    }
    m_atLineEnd = false;
    InvalidateRect(nullptr);
}

// ---- content ------------------------------------------------------------------------------------

bool CEdit::NotifyCommand(WPARAM code) {
    // The parent gets WM_COMMAND with the code in wParam and the edit's NameParam in lParam.
    return NotifyParent(WM_COMMAND, code, NameParam());
}

bool CEdit::NotifyChange() {
    Relayout();
    // Relayout runs even without a host. Without one, nothing is sent and false comes back, which
    // the insert paths read as the edit having gone.
    return Host() != nullptr && NotifyCommand(UIEN_CHANGE);
}

bool CEdit::DeleteRange(int from, int to) {
    from = m_text.Snap(from);
    to = m_text.Snap(to);
    // An empty or reversed range changes nothing, sends no notification and counts as success.
    if (from >= to) {
        return true;
    }
    m_text.Erase(from, to);
    // The hovered link is forgotten, since its start position may no longer hold after the erase.
    m_hoverLink = -1;
    CollapseTo(from);
    return NotifyChange();
}

bool CEdit::DeleteSelection() {
    return DeleteRange(m_selStart, m_selEnd);
}

bool CEdit::InsertRun(EditRun run, std::u16string_view chars) {
    const bool readOnly = IsReadOnly();
    // A read-only edit keeps its selection and appends at the end. Otherwise the selection is
    // deleted first, and a false from that stops the insert.
    if (!readOnly && !DeleteSelection()) {
        return false;
    }
    const int at = readOnly ? m_text.Length() : m_selStart;
    const int before = m_text.Length();
    // New runs take the edit's current font and colour, whatever the caller put in them.
    run.font = m_font;
    run.color = m_color;
    m_text.Insert(at, std::move(run), chars);
    if (!readOnly) {
        // The caret lands past the content by the buffer's growth, so 3 characters inserted at 4
        // leave it at 7.
        CollapseTo(at + m_text.Length() - before);
    }
    return NotifyChange();
}

bool CEdit::InsertText(std::u16string_view text) {
    // Single-line and password edits add no break runs, so "a\nb" becomes "ab".
    const bool breaks = Has(UIES_MULTILINE) && !Has(UIES_PASSWORD);
    // The pieces between line feeds; a carriage return right before a feed is dropped.
    std::vector<std::u16string_view> pieces;
    for (size_t start = 0;;) {
        const size_t feed = text.find(u'\n', start);
        std::u16string_view piece = text.substr(
            start, feed == std::u16string_view::npos ? std::u16string_view::npos : feed - start);
        if (feed != std::u16string_view::npos && !piece.empty() && piece.back() == u'\r') {
            piece.remove_suffix(1);
        }
        pieces.push_back(piece);
        if (feed == std::u16string_view::npos) {
            break;
        }
        start = feed + 1;
    }
    long long growth = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Growth is the piece lengths plus one per break run. For example, "ab\r\ncd" in a
        // multi-line edit gives pieces "ab" and "cd", so 2 + 2 + 1 = 5.
        growth += static_cast<long long>(pieces[i].size()) + (breaks && i > 0 ? 1 : 0);
    }
    // Empty text, or "\n" in a single-line edit (two empty pieces, growth 0), inserts nothing and
    // returns false.
    if (growth == 0) {
        return false;
    }
    // A read-only insert appends without replacing, so the selection is not subtracted.
    const long long replaced = IsReadOnly() ? 0 : m_selEnd - m_selStart;
    // The whole text is refused past the limit. With limit 10, length 8 and a selection of 2,
    // inserting 4 gives 10 and passes, while 5 is refused.
    if (m_maxLength >= 0 && m_text.Length() + growth - replaced > m_maxLength) {
        return false;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && breaks) {
            EditRun lineBreak;
            lineBreak.kind = RunKind::Break;
            if (!InsertRun(std::move(lineBreak), {})) {
                // If a run insert reports the edit gone, the loop stops at once. What was already
                // inserted stays, and the result is still true.
                return true;
            }
        }
        // An empty piece adds no run, only its preceding break.
        if (!pieces[i].empty() && !InsertRun(EditRun{}, pieces[i])) {
            return true;
        }
    }
    return true;
}

LRESULT CEdit::InsertLink(const char16_t* target, const char16_t* text) {
    if (Has(UIES_SIMPLE) || text == nullptr || *text == u'\0') {
        return 0;
    }
    const std::u16string_view words = text;
    // A link must fit on one line; text containing a line feed is refused.
    if (words.find(u'\n') != std::u16string_view::npos) {
        return 0;
    }
    if (m_maxLength >= 0 &&
        GiveOut(0, m_text.Length()).size() + words.size() > static_cast<size_t>(m_maxLength)) {
        return 0;
    }
    EditRun link;
    link.kind = RunKind::Link;
    link.data = target != nullptr ? target : u"";
    InsertRun(std::move(link), words);
    return 1;
}

LRESULT CEdit::InsertImage(const char16_t* code, IImage* image) {
    // An image is refused once the buffer length has reached the limit.
    if (Has(UIES_SIMPLE) || (m_maxLength >= 0 && m_text.Length() >= m_maxLength)) {
        return 0;
    }
    EditRun picture;
    picture.kind = RunKind::Image;
    picture.image = SkinRef<IImage>::Share(image);
    picture.data = code != nullptr ? code : u"";
    // This returns 1 whatever InsertRun reports.
    InsertRun(std::move(picture), {});
    return 1;
}

void CEdit::Clear() {
    m_text.Clear();
    m_hoverLink = -1;
    CollapseTo(0);
    // The scroll offset and the single-line shift go back to 0 along with the text.
    m_offset = 0;
    m_shiftChars = 0;
    m_shiftPixels = 0;
    // The line count goes to 0, which a "LineChange" edit reports.
    Relayout();
    if (Host() != nullptr) {
        NotifyCommand(UIEN_CHANGE);
    }
}

std::u16string CEdit::ImageText(const EditRun& run) {
    // The image's code goes out as wParam. Without an owner filter, this edit's own handler
    // answers with that same pointer, so the code is the text; a null reply gives "".
    const auto* text = reinterpret_cast<const char16_t*>(
        SendMessageW(UIM_EDIT_IMAGETEXT, reinterpret_cast<WPARAM>(run.data.c_str()), 0));
    return text != nullptr ? text : u"";
}

std::u16string CEdit::GiveOut(int from, int to) {
    return m_text.GiveOut(from, to, [this](const EditRun& run) { return ImageText(run); });
}

LRESULT CEdit::CopyTextOut(WPARAM size, char16_t* buffer) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const std::u16string text = GiveOut(0, m_text.Length());
    // At most size units are copied. When the text fills the buffer exactly, no terminator is
    // written, so "abc" into size 3 returns 3 unterminated.
    const size_t copied = std::min<size_t>(text.size(), size);
    std::copy_n(text.begin(), copied, buffer);
    // Terminated when there is room; callers ask for the length first.
    if (copied < size) {
        buffer[copied] = u'\0';
    }
    return static_cast<LRESULT>(copied);
}

// ---- clipboard ----------------------------------------------------------------------------------

void CEdit::Copy() {
    // A password field never gives its characters away.
    if (Has(UIES_PASSWORD) || m_selStart == m_selEnd || Host() == nullptr || !Host()->IsAlive()) {
        return;
    }
    // The clipboard gets the given-out text, so images appear as their text.
    Host()->Ui().SetClipboardText(GiveOut(m_selStart, m_selEnd));
}

void CEdit::Cut() {
    // A password edit neither copies nor deletes on cut.
    if (Has(UIES_PASSWORD)) {
        return;
    }
    Copy();
    // In a read-only edit, cut only copies.
    if (!IsReadOnly()) {
        DeleteSelection();
    }
}

void CEdit::Paste() {
    if (IsReadOnly() || Host() == nullptr || !Host()->IsAlive()) {
        return;
    }
    const std::optional<std::u16string> text = Host()->Ui().GetClipboardText();
    // Missing or empty clipboard text does nothing. Otherwise it goes through InsertText, so line
    // splitting and the length limit apply.
    if (text && !text->empty()) {
        InsertText(*text);
    }
}

// ---- the factory --------------------------------------------------------------------------------

IWindow* CreateEdit(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    // The "style" words of every element along the template chain are OR-ed through this table.
    static const StyleWord kStyles[] = {
        {u"Password", UIES_PASSWORD},       {u"Multiline", UIES_MULTILINE},
        {u"Vertical Scroll", UIES_VSCROLL}, {u"Horizontal Scroll", UIES_HSCROLL},
        {u"Want Return", UIES_WANTRETURN},  {u"Number", UIES_NUMBER},
        {u"Simple", UIES_SIMPLE},           {u"RequestSize", UIES_REQUESTSIZE},
        {u"LineChange", UIES_LINECHANGE},   {u"ReadOnly", UIES_READONLY},
    };
    const ControlXml xml(res, element, u"Edit");
    if (!xml.IsValid()) {
        return nullptr;
    }
    const std::uint32_t style = xml.Style(kStyles);
    CWndKernel* edit = PlaceControl(parent, xml, UIWC_EDIT, style, Reuse::OnSkinChange);
    if (edit == nullptr) {
        return nullptr;
    }
    // Each look from its first occurrence along the chain; the edit takes the references.
    IBackground* looks[4] = {nullptr, nullptr, nullptr, nullptr};
    static const char16_t* const kLooks[] = {u"Normal", u"Focus", u"ReadOnly", u"Disable"};
    // Each look comes from the first Background along the chain that has a child of that name. The
    // element's own looks win, and looks it lacks can still come from templates.
    for (const size_t index : {0u, 1u, 2u, 3u}) {
        for (IXmlNode* background : xml.All(u"Background")) {
            if (IXmlNode* look = background->FindChild(kLooks[index])) {
                looks[index] = LoadBackground(res, look);
                break;
            }
        }
    }
    // Looks that were not found stay null; ShowLook later falls back to Normal for them.
    edit->SendMessageW(UIM_EDIT_SETLOOKS, 4, reinterpret_cast<LPARAM>(looks));
    const std::uint32_t scrolled = UIES_MULTILINE | UIES_VSCROLL;
    // A scroll bar is made only when both Multiline and Vertical Scroll are set.
    if ((style & scrolled) == scrolled) {
        if (IXmlNode* scroll = xml.First(u"Scroll")) {
            if (IWindow* bar = CreateScroll(edit, res, scroll)) {
                edit->SendMessageW(UIM_EDIT_ATTACHSCROLL, UISB_VERT, reinterpret_cast<LPARAM>(bar));
            }
        }
    }
    if ((style & UIES_READONLY) != 0) {
        // Read-only is sent after the looks, so the ReadOnly background loaded above can be shown
        // at once.
        edit->SendMessageW(UIM_EDIT_SETREADONLY, 1, 0);
    }
    const SkinRef<IFont> font = xml.FirstFont();
    // The font is sent even when no Font element was found.
    edit->SendMessageW(UIM_EDIT_SETFONT, 0, reinterpret_cast<LPARAM>(font.Get()));
    Color color{0, 0, 0, 0};
    // The colour is sent only when a TextColor element loads; otherwise the edit keeps its default
    // colour.
    if (IXmlNode* colorElement = xml.First(u"TextColor");
        colorElement != nullptr && LoadColor(res, colorElement, color) != 0) {
        edit->SendMessageW(UIM_EDIT_SETCOLOR, 0, reinterpret_cast<LPARAM>(&color));
    }
    if (RECT margins{}; xml.FirstMargins(margins)) {
        // The margins reach the base handler and are then followed by a Relayout.
        edit->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    }
    // The edit is shown last, once looks, scroll bar, state, font, colour and margins are set.
    edit->ShowWindow(1, 0);
    return edit;
}

} // namespace BrimbleUI
