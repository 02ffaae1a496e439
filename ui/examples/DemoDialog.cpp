/*
 * Drives the demo window's controls from the scripted scenes. After initialization it centres
 * itself, shows the first scene and starts either a repeating scene timer or a one-shot screenshot
 * timer. Each scene tick measures the milliseconds since construction and applies SceneAt for that
 * moment. The screenshot path applies the scene for the requested moment, writes the picture and
 * closes. Clicks that arrive as WM_COMMAND with a control name are printed to standard output, and
 * messages then go on to CDialog.
 */
#include "DemoDialog.h"

#include "WindowPicture.h"

#include <cstdio>

namespace brimbledemo {

using namespace BrimbleUI;

namespace {

// Period of the repeating scene timer, used only when no screenshot is asked for.
constexpr unsigned kSceneIntervalMs = 100;

// A null pointer gives an empty string; each UTF-16 unit is narrowed to one byte.
std::string Utf8(const char16_t* text) {
    std::string utf8;
    for (; text != nullptr && *text != u'\0'; ++text) {
        // Control names are ASCII.
        utf8 += static_cast<char>(*text);
    }
    return utf8;
}

} // namespace

CDemoDialog::CDemoDialog(std::string screenshot, int screenshotAfterMs)
    : m_screenshot(std::move(screenshot)), m_screenshotAfterMs(screenshotAfterMs),
      m_start(std::chrono::steady_clock::now()) {}

LRESULT CDemoDialog::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                    int& handled) {
    switch (message) {
    case UIM_INITIALIZED:
        OnInitialized();
        handled = 1;
        return 0;
    case UIM_TIMER:
        handled = 1;
        // Only one of the two timers is ever started, so the id of the unused one stays 0.
        if (wParam == m_screenshotTimer) {
            TakeScreenshot();
        } else if (wParam == m_sceneTimer) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - m_start);
            // Time is measured from construction rather than by counting ticks, so a late or
            // missed tick does not shift the script.
            Apply(SceneAt(static_cast<std::uint64_t>(elapsed.count())));
        }
        return 0;
    case UIM_HITTEST: {
        // Every spot that no control covers drags the window.
        handled = 1;
        return InChildWnd(POINT{LParamX(lParam), LParamY(lParam)}) != 0 ? HTCLIENT : HTCAPTION;
    }
    case WM_COMMAND:
        // A zero code with a non-zero lParam that is not a menu id is a click carrying the
        // control's name; the message still goes on to CDialog.
        if (wParam == 0 && lParam != 0 && !IsMenuItemId(lParam)) {
            std::printf("clicked %s\n", Utf8(reinterpret_cast<const char16_t*>(lParam)).c_str());
            std::fflush(stdout);
        }
        break;
    default:
        break;
    }
    return CDialog::ProcessMessage(message, wParam, lParam, handled);
}

void CDemoDialog::OnInitialized() {
    Centre();
    // Showing scene 0 before the first tick keeps the window from opening with the skin's own
    // texts.
    Apply(SceneAt(0));
    // Scene mode repeats every kSceneIntervalMs; screenshot mode fires once, with a zero or
    // negative delay raised to 1 ms.
    if (m_screenshot.empty()) {
        m_sceneTimer = SetTimer(kSceneIntervalMs);
    } else {
        // The scene is set for the moment asked for, so the picture does not depend on timing.
        m_screenshotTimer =
            SetTimer(static_cast<unsigned>(m_screenshotAfterMs > 0 ? m_screenshotAfterMs : 1));
    }
}

void CDemoDialog::Centre() {
    RECT client{};
    GetClientRect(&client);
    // A range aimed at nothing measures against the screen.
    CRange centred;
    // The range takes the client area's width and height, so only the placed left and top are
    // used.
    centred.SetWidth(RectWidth(client));
    centred.SetHeight(RectHeight(client));
    centred.AddAnchor(CRange::CenterCenter, nullptr, CRange::CenterCenter, 0, 0);
    RECT placed{};
    centred.GetRect(nullptr, &placed);
    // NOSIZE and NOZORDER make this a pure move.
    SetWindowPos(nullptr, placed.left, placed.top, 0, 0, UISWP_NOSIZE | UISWP_NOZORDER);
}

void CDemoDialog::SetText(const char16_t* control, const std::u16string& text) {
    // A control the skin lacks is skipped; the control is invalidated so the new text is drawn.
    if (IWindow* window = GetChild(control)) {
        window->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        window->InvalidateRect(nullptr);
    }
}

void CDemoDialog::Apply(const DemoScene& scene) {
    SetText(u"Path", scene.path);
    SetText(u"InfoStc", scene.info);
    SetText(u"DownloadSize", scene.size);
    SetText(u"DownloadSpeed", scene.speed);
    SetText(u"Version", scene.version);
    if (IWindow* progress = GetChild(u"Progress")) {
        progress->SendMessageW(UIM_PROGRESS_SETPOS, 0, scene.progress);
        progress->InvalidateRect(nullptr);
    }
    const struct {
        const char16_t* name;
        DemoScene::Action action;
    } kActions[] = {{u"Begin", DemoScene::Action::Begin},
                    {u"Pause", DemoScene::Action::Pause},
                    {u"Install", DemoScene::Action::Install}};
    for (const auto& entry : kActions) {
        if (IWindow* button = GetChild(entry.name)) {
            // One of the three stacked buttons is visible; the hidden ones are also disabled, and
            // the visible one is enabled only when actionEnabled is set.
            const bool shown = entry.action == scene.shown;
            button->ShowWindow(shown ? 1 : 0, 0);
            button->EnableWindow(shown && scene.actionEnabled ? 1 : 0);
        }
    }
    if (IWindow* browse = GetChild(u"Browse")) {
        browse->EnableWindow(scene.browseEnabled ? 1 : 0);
    }
}

void CDemoDialog::TakeScreenshot() {
    // The timer is killed first so the screenshot is taken only once.
    KillTimer(m_screenshotTimer);
    // In screenshot mode the window still shows scene 0, so the scene for exactly
    // m_screenshotAfterMs is applied here.
    Apply(SceneAt(static_cast<std::uint64_t>(m_screenshotAfterMs)));
    if (!WriteWindowPicture(*this, m_screenshot, "brimble-demo")) {
        // A failed write leaves exit code 1; the window closes either way.
        m_exitCode = 1;
    }
    OnClose();
}

} // namespace brimbledemo
