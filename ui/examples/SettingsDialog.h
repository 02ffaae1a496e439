#pragma once

#include "BrimbleUI/BrimbleUI.h"

#include <string>

namespace brimbledemo {

// The settings example: a dialog made from Settings.xml alone, with every kind of control. It
// reports what the user does on stdout, one line each ("changed Name", "checked Seed 2",
// "chose Mode Mirrors only", "upload 96", "menu 101", "saved ..."), so that a person or a test can
// follow it; the upload limit's text follows the slider; "More…" opens a menu, "?" a balloon,
// "Save" prints the values, "✕" closes; every spot no control covers drags the dialog. With a
// screenshot asked for, the dialog is filled with sample values, drawn into a PNG after the delay,
// and closed.
class CSettingsDialog : public BrimbleUI::CDialog {
public:
    CSettingsDialog(std::string screenshot, int screenshotAfterMs);
    ~CSettingsDialog() override;

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    int ExitCode() const { return m_exitCode; }

private:
    void OnInitialized();
    void OnCommand(BrimbleUI::WPARAM code, BrimbleUI::LPARAM lParam);
    void ShowUpload(int kilobytes);
    void FillSample();
    void ShowMenu();
    void ShowHelp();
    void Save();
    std::u16string TextOf(const char16_t* control);
    void TakeScreenshot();

    std::string m_screenshot;
    int m_screenshotAfterMs;
    unsigned m_screenshotTimer = 0;
    BrimbleUI::IMenu* m_more = nullptr;
    BrimbleUI::IBalloonToolTipTemplate* m_tips = nullptr;
    int m_exitCode = 0;
};

} // namespace brimbledemo
