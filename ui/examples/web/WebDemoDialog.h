#pragma once

#include "BrimbleUI/BrimbleUI.h"

#include <string>

namespace brimblewebdemo {

// A window with a "Browser" node showing the local page folder's index.html. The page may
// call two names of the program: GetGreeting (answers an object) and SetStatus (puts its text
// in the status line under the page). With a screenshot asked for, the screen is captured once
// the page has set the status (or after a while without a page), and the program ends.
class CWebDemoDialog : public BrimbleUI::CDialog, private BrimbleUI::IBrowserCallback {
public:
    CWebDemoDialog(std::string pages, std::string screenshot);

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    // 0 when the screenshot could not be written.
    int ExitCode() const { return m_exitCode; }

private:
    int Invoke(void* data, const BrimbleUI::BrowserCall& call,
               BrimbleUI::IBrowserResult& result) override;
    void OnInitialized();
    void TakeScreenshot();

    std::string m_pages;
    std::string m_screenshot;
    unsigned m_screenshotTimer = 0;
    int m_greetings = 0;
    int m_exitCode = 0;
};

} // namespace brimblewebdemo
