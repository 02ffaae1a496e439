/*
 * Runs the settings example dialog and prints one line per user event on standard output.
 * Initialization loads the popup menu and tooltip and seeds the slider, progress bar and combo
 * boxes. In screenshot mode it also fills sample values and starts a one-shot timer that writes
 * the window picture and closes. Notifications from checks, slider, tree, pager, edits, combos,
 * lists and buttons pass through ProcessMessage and OnCommand, which read control state back
 * through messages. The dialog owns the menu and tooltip and destroys them in its destructor.
 */
#include "SettingsDialog.h"

#include "ExampleText.h"
#include "WindowPicture.h"

#include <cstdio>
#include <string>

namespace brimbledemo {

using namespace BrimbleUI;

namespace {

// The upload slider's top value and starting position, in KB/s as ShowUpload writes them.
constexpr int kUploadMaximum = 1024;
constexpr int kUploadStart = 64;

// Flushes after every line so a reader on a pipe sees each event at once.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Controls identify themselves by a pointer to their UTF-16 name in lParam; 0 gives an empty name.
std::string Name(LPARAM lParam) {
    return lParam != 0 ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(lParam)) : std::string();
}

} // namespace

CSettingsDialog::CSettingsDialog(std::string screenshot, int screenshotAfterMs)
    : m_screenshot(std::move(screenshot)), m_screenshotAfterMs(screenshotAfterMs) {}

CSettingsDialog::~CSettingsDialog() {
    // Either pointer stays null when loading failed or initialization never ran.
    if (m_more != nullptr) {
        m_more->Destroy();
    }
    if (m_tips != nullptr) {
        m_tips->Destroy();
    }
}

LRESULT CSettingsDialog::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                        int& handled) {
    switch (message) {
    case UIM_INITIALIZED:
        handled = 1;
        OnInitialized();
        return 0;
    case UIM_TIMER:
        // The != 0 test keeps a zero wParam from matching when no screenshot timer is running.
        if (wParam == m_screenshotTimer && m_screenshotTimer != 0) {
            handled = 1;
            TakeScreenshot();
            return 0;
        }
        break;
    case WM_COMMAND:
        // Menu item ids arrive in lParam and are consumed here. Other commands are logged by
        // OnCommand and then still reach CDialog.
        if (IsMenuItemId(lParam)) {
            handled = 1;
            Say("menu " + std::to_string(lParam));
            return 0;
        }
        OnCommand(wParam, lParam);
        break;
    case UIM_HITTEST:
        // Every spot no control covers drags the dialog.
        handled = 1;
        return InChildWnd(POINT{LParamX(lParam), LParamY(lParam)}) != 0 ? HTCLIENT : HTCAPTION;
    case UIM_CHECK_CLICKED:
        handled = 1;
        // For a check box, wParam carries the name and lParam the new state.
        Say("checked " + Name(static_cast<LPARAM>(wParam)) + " " + std::to_string(lParam));
        return 0;
    case UIM_SLIDER_POSCHANGED:
        handled = 1;
        ShowUpload(static_cast<int>(wParam));
        Say("upload " + std::to_string(wParam));
        return 0;
    case UIM_TREE_NOTIFY: {
        handled = 1;
        // lParam is the tree item, whose text is fetched back from the tree; wParam is printed as
        // it is.
        IWindow* tree = GetChild(u"Sections");
        const auto* text = tree != nullptr
                               ? reinterpret_cast<const char16_t*>(tree->SendMessageW(
                                     UIM_TREE_GETITEMTEXT, static_cast<WPARAM>(lParam), 0))
                               : nullptr;
        Say("tree " + std::to_string(wParam) + " " +
            (text != nullptr ? Utf16ToUtf8(text) : std::string()));
        return 0;
    }
    case UIM_PAGERPREV:
    case UIM_PAGERNEXT: {
        // CDialog turns the page first, so CurPageIndex already gives the new page. The index is
        // zero-based, so index 0 prints "page 1".
        const LRESULT result = CDialog::ProcessMessage(message, wParam, lParam, handled);
        Say("page " + std::to_string(CurPageIndex() + 1));
        return result;
    }
    default:
        break;
    }
    return CDialog::ProcessMessage(message, wParam, lParam, handled);
}

void CSettingsDialog::OnInitialized() {
    m_more = CBrimbleApp::Instance().LoadMenuW(u"Settings.xml", u"SettingMenu");
    m_tips = CBrimbleApp::Instance().LoadToolTip(u"Settings.xml", u"Tips");
    if (IWindow* upload = GetChild(u"Upload")) {
        // The slider is driven through progress messages; it starts at 64 of 1024 unless
        // FillSample moves it.
        upload->SendMessageW(UIM_PROGRESS_SETRANGE, 0, kUploadMaximum);
        upload->SendMessageW(UIM_PROGRESS_SETPOS, 0, kUploadStart);
    }
    if (IWindow* disk = GetChild(u"Disk")) {
        disk->SendMessageW(UIM_PROGRESS_SETPOS, 0, 37);
    }
    if (IWindow* mode = GetChild(u"Mode")) {
        mode->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Mirrors and peers"));
    }
    if (IWindow* folder = GetChild(u"Folder")) {
        folder->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"/home/player/Games"));
    }
    if (!m_screenshot.empty()) {
        // Sample values are filled only for a screenshot, so an interactive run starts with the
        // skin's own field contents.
        FillSample();
        m_screenshotTimer =
            SetTimer(static_cast<unsigned>(m_screenshotAfterMs > 0 ? m_screenshotAfterMs : 1));
    }
    // Printed last, once every control has its starting value.
    Say("ready");
}

void CSettingsDialog::OnCommand(WPARAM code, LPARAM lParam) {
    const std::string name = Name(lParam);
    // Edit and editable-combo changes log only the name. A selection on Folder or Mode also logs
    // the chosen text, read back from the control.
    if (code == UIEN_CHANGE || code == UICBN_EDITCHANGE) {
        Say("changed " + name);
    } else if (code == UICBN_SELCHANGE && (name == "Folder" || name == "Mode")) {
        Say("chose " + name + " " + Utf16ToUtf8(TextOf(reinterpret_cast<const char16_t*>(lParam))));
    } else if (code == UILN_SELCHANGE) {
        // The list is found by the same name pointer; -1 is logged when no such child exists.
        IWindow* list = GetChild(reinterpret_cast<const char16_t*>(lParam));
        Say("selected " + name + " " +
            std::to_string(list != nullptr ? list->SendMessageW(UIM_LIST_GETSEL, 0, 0) : -1));
    } else if (code == 0 && name == "More") {
        ShowMenu();
    } else if (code == 0 && name == "Help") {
        ShowHelp();
    } else if (code == 0 && name == "Save") {
        Save();
    } else if (code == 0 && (name == "Low" || name == "Normal" || name == "High")) {
        Say("priority " + name);
    }
}

void CSettingsDialog::ShowUpload(int kilobytes) {
    if (IWindow* value = GetChild(u"UploadValue")) {
        // Example: 256 gives "256 KB/s".
        const std::u16string text = Utf8ToUtf16(std::to_string(kilobytes) + " KB/s");
        value->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        value->InvalidateRect(nullptr);
    }
}

std::u16string CSettingsDialog::TextOf(const char16_t* control) {
    IWindow* window = GetChild(control);
    if (window == nullptr) {
        return {};
    }
    const auto length = static_cast<size_t>(window->SendMessageW(UIM_GETTEXTLENGTH, 0, 0));
    // The buffer has room for one extra unit, a terminating null, which resize drops: a length of
    // 10 sends a buffer of 11 and returns 10 units. A missing control gives an empty string.
    std::u16string text(length + 1, u'\0');
    window->SendMessageW(UIM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void CSettingsDialog::ShowMenu() {
    IWindow* more = GetChild(u"More");
    if (m_more == nullptr || more == nullptr) {
        return;
    }
    RECT rect{};
    more->GetWindowRect(&rect);
    // The menu opens at the bottom-left corner of the More button's window rectangle.
    m_more->TrackPopup(rect.left, rect.bottom, m_pWnd);
}

void CSettingsDialog::ShowHelp() {
    IWindow* help = GetChild(u"Help");
    if (m_tips == nullptr || help == nullptr) {
        return;
    }
    RECT rect{};
    help->GetWindowRect(&rect);
    // The tip is anchored at the middle of the Help button's bottom edge.
    m_tips->Show(u"Settings take effect with the next download. Upload limits apply to peers "
                 u"only.",
                 (rect.left + rect.right) / 2, rect.bottom, UITO_UPLEFT, 0);
}

void CSettingsDialog::Save() {
    // True only when the control exists and reports UICS_CHECKED.
    const auto state = [this](const char16_t* control) {
        IWindow* window = GetChild(control);
        return window != nullptr &&
               window->SendMessageW(UIM_CHECK_GETSTATE, 0, 0) == static_cast<LRESULT>(UICS_CHECKED);
    };
    int upload = 0;
    if (IWindow* slider = GetChild(u"Upload")) {
        // The position is written through the pointer in lParam; with no slider, upload stays 0.
        slider->SendMessageW(UIM_PROGRESS_GETPOS, 0, reinterpret_cast<LPARAM>(&upload));
    }
    // Priority falls back to normal when neither Low nor High is checked.
    Say("saved name=" + Utf16ToUtf8(TextOf(u"Name")) + " folder=" + Utf16ToUtf8(TextOf(u"Folder")) +
        " mode=" + Utf16ToUtf8(TextOf(u"Mode")) + " upload=" + std::to_string(upload) + " seed=" +
        (state(u"Seed") ? "1" : "0") + " start=" + (state(u"Start") ? "1" : "0") + " priority=" +
        (state(u"Low")    ? "low"
         : state(u"High") ? "high"
                          : "normal"));
}

void CSettingsDialog::FillSample() {
    const auto set = [this](const char16_t* control, const char16_t* text) {
        if (IWindow* window = GetChild(control)) {
            window->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        }
    };
    set(u"Name", u"Player One");
    set(u"Secret", u"hunter2");
    set(u"Notes", u"Seed the 1.0.3 patch\nfor the team. 下载完成后继续做种。");
    if (IWindow* mirrors = GetChild(u"Mirrors")) {
        // Selects the list entry at index 1.
        mirrors->SendMessageW(UIM_LIST_SETSEL, 1, 0);
    }
    if (IWindow* tree = GetChild(u"Sections")) {
        // Selects the first child of the tree's first item.
        const auto first =
            static_cast<TreeItem>(tree->SendMessageW(UIM_TREE_GETITEM, UITG_FIRST, 0));
        tree->SendMessageW(UIM_TREE_SELECT,
                           static_cast<WPARAM>(tree->SendMessageW(UIM_TREE_GETITEM, UITG_CHILD,
                                                                  static_cast<LPARAM>(first))),
                           0);
    }
    if (IWindow* upload = GetChild(u"Upload")) {
        // Moves the slider off its starting 64 so the picture shows a set value.
        upload->SendMessageW(UIM_PROGRESS_SETPOS, 0, 256);
    }
}

void CSettingsDialog::TakeScreenshot() {
    KillTimer(m_screenshotTimer);
    // Zeroing the id keeps ProcessMessage from treating any later timer as this one.
    m_screenshotTimer = 0;
    if (!WriteWindowPicture(*this, m_screenshot, "brimble-settings")) {
        m_exitCode = 1;
    }
    // Closes whether or not the picture was written; m_exitCode tells which.
    OnClose();
}

} // namespace brimbledemo
