#pragma once

// Window tests of containers, dialogs and controls: skin packages made for a test (or the one
// the build made), dialogs that record what reaches them, and looks at the screen.

#include "FrameworkTestSupport.h"
#include "SkinPackageBuilder.h"
#include "TempDir.h"

#include "BrimbleUI/BrimbleUI.h"
#include "Screenshot.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

// A dialog that records the messages and control notifications it sees and lets a test handle
// some; it also opens the protected parts of CDialog to tests.
class TestDialog : public BrimbleUI::CDialog {
public:
    using Handler = TestWindow::Handler;

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    int OnChildControlsCreated(BrimbleUI::IWindow* node) override;

    std::vector<Seen> Of(std::uint32_t message) const;
    size_t Count(std::uint32_t message) const { return Of(message).size(); }
    // The names of the controls that sent WM_COMMAND, in order.
    std::vector<std::u16string> Commands() const;
    // The control's window, or null.
    BrimbleUI::IWindow* Control(const char16_t* name) { return GetChild(name); }
    // The control's rectangle on the screen.
    BrimbleUI::RECT ScreenRect(const char16_t* name);

    using CDialog::HitTest;
    using CDialog::ParserFrame;
    using CDialog::TranslateWndStyle;
    BrimbleUI::IRange* Range() const { return m_range; }

    Handler handler;
    // Like the downloader's main window: every spot no control covers drags the window.
    bool dragByUncoveredSpots = false;
    // What OnChildControlsCreated answers.
    int childrenAccepted = 1;

private:
    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    std::vector<std::u16string> m_commands;
};

class DialogTest : public FrameworkTest {
protected:
    // Writes a skin package of these entries and makes it the application's skin.
    void UseSkin(const std::vector<PackageEntry>& entries, const std::string& file = "skin.dat");
    // The package the build made for the downloader.
    void UseShippedSkin();
    std::filesystem::path SkinFolder() const { return m_dir.path(); }

    // What the screen shows inside a rectangle (empty when it reaches outside the screen).
    testsupport::Screenshot ScreenPart(const BrimbleUI::RECT& rect);
    // 0xRRGGBB at a point of the screen.
    std::uint32_t PixelAt(int x, int y);
    // Pumps until the screen shows 0xRRGGBB at the point (a failure says what it showed).
    bool Shows(int x, int y, std::uint32_t rgb);
    // Pumps until the screen inside the rectangle stops changing between two looks.
    testsupport::Screenshot SettledScreenPart(const BrimbleUI::RECT& rect);

private:
    testsupport::TempDir m_dir{"brimble-dialog-test"};
};

// An opaque 1×1 PNG of the colour 0xRRGGBB.
std::string SolidPng(std::uint32_t rgb);
// The folder with the programs and skin.dat the build made.
std::filesystem::path BinDir();

} // namespace uitest
