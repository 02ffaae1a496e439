#pragma once

#include "DemoScript.h"

#include "BrimbleUI/BrimbleUI.h"

#include <chrono>
#include <string>

namespace brimbledemo {

// The downloader's main window with no engine behind it: a timer plays the demo's scenes on
// its controls. The window can be dragged by every spot no control covers; "Close" ends the
// program. With a screenshot asked for, the window is drawn into a PNG as it looks at that
// moment of the demo, and closed.
class CDemoDialog : public BrimbleUI::CDialog {
public:
    CDemoDialog(std::string screenshot, int screenshotAfterMs);

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    // 0 when the screenshot could not be written.
    int ExitCode() const { return m_exitCode; }

private:
    void OnInitialized();
    void Centre();
    void Apply(const DemoScene& scene);
    void SetText(const char16_t* control, const std::u16string& text);
    void TakeScreenshot();

    std::string m_screenshot;
    int m_screenshotAfterMs;
    std::chrono::steady_clock::time_point m_start;
    unsigned m_sceneTimer = 0;
    unsigned m_screenshotTimer = 0;
    int m_exitCode = 0;
};

} // namespace brimbledemo
