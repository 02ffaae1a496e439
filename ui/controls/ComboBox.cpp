/*
 * The combo box coordinates three part windows: the edit and button are its children, and the list
 * is made without parent and held by the combo. Each part is registered once through a
 * UIM_COMBO_SET* message. Parts report by WM_COMMAND with their name in lParam, and OnCommand
 * routes that to opening the list, taking a selection or forwarding edit notifications. Keyboard
 * handling comes through a translate filter added in OnCreated and removed in OnDestroying, which
 * also destroys the list. The factory builds the parts from the Edit, Button and ListBox elements
 * and makes no combo without all three.
 */
#include "ui/controls/ComboBox.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodeRef.h"

#include <algorithm>
#include <string_view>

namespace BrimbleUI {

namespace {

// The drop-down opens this high; a list that fits its items takes its own height.
constexpr int kDropDownHeight = 50;

// True for an existing part whose sender matches either its own name or the usual name. A button
// named "Arrow" answers to both "Arrow" and "ButtonPart".
bool Named(const CWndKernel* part, std::u16string_view name, std::u16string_view usual) {
    return part != nullptr && (name == part->Name() || name == usual);
}

} // namespace

LRESULT CComboBox::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                  int& handled) {
    handled = 1;
    switch (message) {
    case UIM_COMBO_GETEDIT:
        // GetPart writes the part, or null when unset, through the IWindow** in lParam. The
        // factory uses this to find a list kept from before a skin change.
        return GetPart(m_edit, lParam);
    case UIM_COMBO_GETBUTTON:
        return GetPart(m_button, lParam);
    case UIM_COMBO_GETLIST:
        return GetPart(m_list, lParam);
    case UIM_COMBO_SETEDIT:
        // The edit and the list are marked as composite parts of the combo; the button is not.
        return SetPart(m_edit, lParam, true);
    case UIM_COMBO_SETBUTTON:
        return SetPart(m_button, lParam, false);
    // The combo takes its own reference to the list, which is made without parent; OnDestroying
    // releases it.
    case UIM_COMBO_SETLIST: {
        const LRESULT taken = SetPart(m_list, lParam, true);
        if (taken != 0) {
            m_list->AddRef();
        }
        return taken;
    }
    case UIM_GETTEXTLENGTH:
    case UIM_GETTEXT:
    case UIM_SETTEXT:
    case UIM_EDIT_CLEAR:
        // Text messages go to the edit part; without an edit part they return 0.
        return m_edit != nullptr ? m_edit->SendMessageW(message, wParam, lParam) : 0;
    case UIM_QUERYTABSTOP:
        return 1;
    case WM_SETFOCUS:
        if (m_edit != nullptr) {
            // The focus is handed to the edit part, the only focus PreTranslate acts on.
            m_edit->SetFocus();
        }
        return 0;
    case WM_COMMAND:
        OnCommand(wParam, reinterpret_cast<const char16_t*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        // The list was placed below where the combo box was.
        CloseList();
        break;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CComboBox::OnCreated() {
    // Adding the filter can fail, and the flag makes OnDestroying remove only a filter that was
    // added.
    m_filterAdded = AddTranslateFilter(this) != 0;
}

void CComboBox::OnDestroying() {
    if (m_filterAdded) {
        RemoveTranslateFilter(this);
        m_filterAdded = false;
    }
    if (m_list != nullptr) {
        // m_list is cleared before Destroy, so anything reached during the destruction sees no
        // list. Release drops the reference taken by UIM_COMBO_SETLIST.
        CWndKernel* list = m_list;
        m_list = nullptr;
        list->Destroy();
        list->Release();
    }
}

LRESULT CComboBox::GetPart(CWndKernel* part, LPARAM out) const {
    auto* target = reinterpret_cast<IWindow**>(out);
    if (target == nullptr) {
        return 0;
    }
    *target = part;
    return 1;
}

LRESULT CComboBox::SetPart(CWndKernel*& part, LPARAM window, bool composite) {
    // A window AsKernel cannot convert is refused, and so is a second set of a part already held.
    // During a skin change, the parts set at first creation therefore stay.
    CWndKernel* given = AsKernel(reinterpret_cast<IWindow*>(window));
    if (part != nullptr || given == nullptr) {
        return 0;
    }
    part = given;
    if (composite) {
        given->SetCompositeOwner(this);
    }
    return 1;
}

void CComboBox::OnCommand(WPARAM code, const char16_t* name) {
    if (name == nullptr) {
        return;
    }
    const std::u16string_view sender = name;
    // The button's click comes as code 0. The second test matches "ButtonPart" even when no button
    // part is set.
    if (code == 0 && (Named(m_button, sender, u"ButtonPart") || sender == u"ButtonPart")) {
        ToggleList();
    } else if (code == UILN_SELCHANGE && Named(m_list, sender, u"ListPart")) {
        TakeSelection();
    } else if (Named(m_edit, sender, u"EditPart")) {
        // UIEN_SETFOCUS, UIEN_KILLFOCUS and UIEN_CHANGE map to combo codes; any other edit code
        // maps to 0 and is dropped.
        const WPARAM told = code == UIEN_SETFOCUS    ? UICBN_SETFOCUS
                            : code == UIEN_KILLFOCUS ? UICBN_KILLFOCUS
                            : code == UIEN_CHANGE    ? UICBN_EDITCHANGE
                                                     : 0;
        if (told != 0) {
            // The parent hears the combo's own name, not the edit's.
            NotifyParent(WM_COMMAND, told, NameParam());
        }
    }
}

void CComboBox::ToggleList() {
    // An empty list never opens, and a shown list is closed instead.
    if (m_list == nullptr || m_list->SendMessageW(UIM_LIST_GETCOUNT, 0, 0) == 0) {
        return;
    }
    if (m_list->IsVisible()) {
        CloseList();
        return;
    }
    RECT below{};
    // The combo's window rect sets the drop-down's place. A combo at (100,40)-(260,64) opens its
    // list at (100,64), 160 wide and kDropDownHeight high.
    GetWindowRect(&below);
    m_list->SetWindowPos(nullptr, below.left, below.bottom, RectWidth(below), kDropDownHeight,
                         UISWP_NOZORDER | UISWP_NOACTIVATE);
    m_list->ShowWindow(1, 0);
}

void CComboBox::CloseList() {
    if (m_list != nullptr && m_list->IsVisible()) {
        // Capture is released before hiding, so a hidden list keeps no mouse capture.
        m_list->ReleaseCapture();
        m_list->ShowWindow(0, 0);
    }
}

bool CComboBox::TakeSelection() {
    // keep holds the combo across calls that can reach other code; a null Host() afterwards is
    // taken to mean the combo went.
    const NodeRef keep(this);
    CloseList();
    if (m_list == nullptr || m_edit == nullptr) {
        return true;
    }
    const LRESULT index = m_list->SendMessageW(UIM_LIST_GETSEL, 0, 0);
    // An item that is gone has no text to give.
    const auto* text =
        reinterpret_cast<const char16_t*>(m_list->SendMessageW(UIM_LIST_GETITEMTEXT, index, 0));
    if (index < 0 || text == nullptr) {
        return true;
    }
    // The text is copied before the edit is cleared, since the pointer comes from the list and the
    // calls below can run other code.
    const std::u16string chosen = text;
    m_edit->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
    // Clearing the edit can reach the parent through its change notification. If the combo lost
    // its host or its edit meanwhile, it stops and reports false.
    if (Host() == nullptr || m_edit == nullptr) {
        return false;
    }
    m_edit->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    return Host() != nullptr && NotifyParent(WM_COMMAND, UICBN_SELCHANGE, NameParam());
}

bool CComboBox::Choose(int index) {
    if (m_list == nullptr) {
        return true;
    }
    const auto count = static_cast<int>(m_list->SendMessageW(UIM_LIST_GETCOUNT, 0, 0));
    if (count == 0) {
        return true;
    }
    // Clamping keeps moves in range. With count 5, index 7 becomes 4; if 4 is already selected,
    // nothing happens.
    index = std::clamp(index, 0, count - 1);
    if (index == m_list->SendMessageW(UIM_LIST_GETSEL, 0, 0)) {
        return true;
    }
    m_list->SendMessageW(UIM_LIST_SETSEL, static_cast<WPARAM>(index), 0);
    return TakeSelection();
}

int CComboBox::PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM /*lParam*/) {
    const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // Only key presses while the edit part has the focus are taken; anything else returns 0 and
    // goes on as usual.
    if (!keyDown || m_edit == nullptr || Host() == nullptr || Host()->GetFocus() != m_edit) {
        return 0;
    }
    const NodeRef keep(this);
    const bool alt = message == WM_SYSKEYDOWN;
    // -1 means no list or no selection. Then Down chooses 0, and Up chooses 0 as well.
    const LRESULT selected = m_list != nullptr ? m_list->SendMessageW(UIM_LIST_GETSEL, 0, 0) : -1;
    switch (wParam) {
    case ws::VK_F4:
        // Alt+F4 is the window's.
        if (alt) {
            return 0;
        }
        ToggleList();
        // Returning 1 swallows the key.
        return 1;
    case ws::VK_DOWN:
        if (alt) {
            ToggleList();
        } else {
            Choose(static_cast<int>(selected) + 1);
        }
        return 1;
    case ws::VK_UP:
        if (!alt) {
            // Alt+Up is swallowed without effect.
            Choose(selected < 0 ? 0 : static_cast<int>(selected) - 1);
        }
        return 1;
    case ws::VK_ESCAPE:
        // Escape is swallowed only when it closes a shown list.
        if (m_list != nullptr && m_list->IsVisible()) {
            CloseList();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

IWindow* CreateComboBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    static const StyleWord kStyles[] = {{u"DropDown", UICBS_DROPDOWN},
                                        {u"DropList", UICBS_DROPLIST}};
    const ControlXml xml(res, element, u"ComboBox");
    if (!xml.IsValid()) {
        return nullptr;
    }
    IXmlNode* editPart = xml.First(u"Edit");
    IXmlNode* buttonPart = xml.First(u"Button");
    IXmlNode* listPart = xml.First(u"ListBox");
    // All three part elements are required; without any one, no combo is made, not even a reused
    // one.
    if (editPart == nullptr || buttonPart == nullptr || listPart == nullptr) {
        return nullptr;
    }
    const std::uint32_t style = xml.Style(kStyles);
    CWndKernel* combo = PlaceControl(parent, xml, UIWC_COMBOBOX, style, Reuse::OnSkinChange);
    if (combo == nullptr) {
        return nullptr;
    }
    // Detach gives up the SkinRef's hold, so its reference travels with the message.
    if (SkinRef<IBackground> background = xml.FirstBackground(u"Background")) {
        combo->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    if (RECT margins{}; xml.FirstMargins(margins)) {
        combo->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    }
    if (IWindow* button = CreateButton(combo, res, buttonPart)) {
        button->ShowWindow(1, 0);
        combo->SendMessageW(UIM_COMBO_SETBUTTON, 0, reinterpret_cast<LPARAM>(button));
    }
    if (IWindow* edit = CreateEdit(combo, res, editPart)) {
        // In DropList style the edit part is read-only.
        if ((style & UICBS_DROPLIST) != 0) {
            edit->SendMessageW(UIM_EDIT_SETREADONLY, 1, 0);
        }
        edit->ShowWindow(1, 0);
        combo->SendMessageW(UIM_COMBO_SETEDIT, 0, reinterpret_cast<LPARAM>(edit));
    }
    // A skin change keeps the drop-down it has: it has no parent to be found under.
    IWindow* existing = nullptr;
    combo->SendMessageW(UIM_COMBO_GETLIST, 0, reinterpret_cast<LPARAM>(&existing));
    if (existing == nullptr) {
        // The list is made without parent and stays hidden until ToggleList shows it.
        if (IWindow* list = CreateListBox(nullptr, res, listPart)) {
            list->ShowWindow(0, 0);
            combo->SendMessageW(UIM_COMBO_SETLIST, 0, reinterpret_cast<LPARAM>(list));
        }
    }
    combo->ShowWindow(1, 0);
    return combo;
}

} // namespace BrimbleUI
