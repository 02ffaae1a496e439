#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/controls/EditLayout.h"
#include "ui/controls/EditText.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

#include <string>
#include <string_view>

namespace BrimbleUI {

// The edit box: a single- or multi-line editor drawn by the library whose content is a sequence of
// runs (text, links, images, line breaks). It sees its host's key presses first as a translate
// filter (movement, deletion, Enter and the clipboard keys), takes characters from WM_CHAR (what
// the input method composed), keeps a caret and a selection, scrolls with an attached vertical
// bar, and reports to its parent: WM_COMMAND (UIEN_ codes), links, and its size and line count.
//
// Defined in Edit.cpp (messages, content changes, clipboard, factory), EditInput.cpp (keys, mouse,
// focus) and EditView.cpp (layout, scrolling, painting).
class CEdit final : public CWndKernel, public ITranslateFilter {
public:
    CEdit() : CWndKernel(UIWC_EDIT) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;
    int PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void OnCreated() override;
    void OnDestroying() override;

private:
    enum Look { LookNormal = 0, LookFocus = 1, LookReadOnly = 2, LookDisable = 3 };
    // Which end of the selection moves with Shift and with dragging.
    enum class Moving { None, Start, End };

    ~CEdit() override = default;

    // ---- Edit.cpp: state and content
    bool Has(std::uint32_t style) const { return (Style() & style) != 0; }
    bool IsReadOnly() const { return Has(UIES_READONLY); }
    bool IsCompositePart() const { return CompositeOwner() != nullptr; }
    LRESULT SetLooks(WPARAM count, IBackground** looks);
    void ShowLook(Look look);
    // The look for the current state: disabled, read-only, focused or normal.
    Look StateLook();
    LRESULT SetReadOnly(bool readOnly);
    LRESULT AttachScroll(WPARAM direction, IWindow* bar);
    // Inserts text as UIM_SETTEXT, typing and pasting do: split at line feeds, each piece
    // replacing the selection at the caret (at the end when read-only). Refused whole when it
    // would make the buffer longer than the maximum. False when nothing was inserted.
    bool InsertText(std::u16string_view text);
    // Inserts one run (in the edit's font and colour for new text) in place of the selection, or
    // at the end when read-only, and tells the parent; false when the edit went meanwhile.
    bool InsertRun(EditRun run, std::u16string_view chars);
    LRESULT InsertLink(const char16_t* target, const char16_t* text);
    LRESULT InsertImage(const char16_t* code, IImage* image);
    // Deletes [from, to) and tells the parent; false when the edit went meanwhile.
    bool DeleteRange(int from, int to);
    bool DeleteSelection();
    void Clear();
    // The text the edit gives out, and one image's text (its code unless an owner filter says
    // otherwise).
    std::u16string GiveOut(int from, int to);
    std::u16string ImageText(const EditRun& run);
    LRESULT CopyTextOut(WPARAM size, char16_t* buffer);
    void Copy();
    void Cut();
    void Paste();
    // After a change: tells the parent (false when the edit went meanwhile).
    bool NotifyChange();
    bool NotifyCommand(WPARAM code);
    // Caret and selection. The caret shows at the selection's start; the view follows the end
    // that moves while a selection is being extended.
    int Caret() const { return m_selStart; }
    int ActiveEnd() const { return m_moving == Moving::End ? m_selEnd : m_selStart; }
    void SetSelection(int start, int end, Moving moving);
    void CollapseTo(int position);
    // Moves the moving end (or, without one, starts extending from the caret).
    void ExtendTo(int position);

    // ---- EditInput.cpp: keys, characters, mouse and focus
    bool OnKeyDown(WPARAM key);
    // After the caret or selection moved: the view follows, the caret is drawn again.
    void AfterCaretMove();
    bool OnNavigationKey(WPARAM key, bool shift);
    void OnChar(char16_t unit);
    void OnButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnButtonUp(POINT point);
    void OnMouseLeave();
    void OnFocus(bool gained, IWindow* other);
    // The position at a client point (limited to the text area).
    int PositionAtPoint(POINT point);
    // The link under a client point, or null.
    const EditRun* LinkAtPoint(POINT point);
    // Tells the parent when the pointer leaves or enters a link (null: none); false when the edit
    // went meanwhile.
    bool SetHoverLink(const EditRun* link);
    bool IsShiftDown() const;
    bool IsControlDown() const;

    // ---- EditView.cpp: layout, scrolling, caret and painting
    // Rebuilds the lines unless layout is put off (hidden, inside UIM_SETTEXT, minimised); then
    // keeps the scroll bar, the vertical offset and the caret in step and reports size changes.
    void Relayout();
    void LayOutNow();
    bool LayoutPutOff() const;
    EditLayoutOptions LayoutOptions(int width) const;
    int TextWidth() const;
    void UpdateScrollBar();
    void ScrollToCaret();
    void ScrollBy(unsigned code, int position);
    void SetOffset(int offset);
    int LargestOffset() const;
    // Single-line edits: how many characters are shifted out on the left.
    void UpdateShift();
    int CaretLine() const;
    POINT CaretPoint() const;
    void UpdateCaret();
    void ReportSize();
    void Paint(HDC dc);
    void PaintLine(HDC dc, int line, int x, int y);

    EditText m_text;
    EditLayout m_layout;
    GlyphMetrics m_metrics;
    int m_selStart = 0;
    int m_selEnd = 0;
    Moving m_moving = Moving::None;
    // A caret at the end of a wrapped line shows there, not at the start of the next one.
    bool m_atLineEnd = false;
    // The x that Up and Down aim for over repeated presses (-1: none).
    int m_goalX = -1;
    int m_offset = 0;
    int m_shiftChars = 0;
    int m_shiftPixels = 0;
    int m_lineHeight = 12;
    SkinRef<IFont> m_font;
    Color m_color{255, 255, 255, 255};
    SkinRef<IBackground> m_looks[4];
    Look m_look = LookNormal;
    CWndKernel* m_vertical = nullptr;
    CWndKernel* m_horizontal = nullptr;
    int m_maxLength = -1;
    // The link under the pointer: where it starts, its target and text (-1: none).
    int m_hoverLink = -1;
    std::u16string m_hoverTarget;
    std::u16string m_hoverText;
    bool m_dragging = false;
    bool m_settingText = false;
    bool m_minimized = false;
    bool m_layoutPending = false;
    int m_reportedWidth = -1;
    int m_reportedHeight = -1;
    int m_lineCount = 0;
    // Where the caret was last shown (client coordinates).
    RECT m_caretShown{};
    // The first half of a character outside the basic plane, waiting for its second.
    char16_t m_pendingHigh = 0;
    bool m_filterAdded = false;
};

} // namespace BrimbleUI
