#pragma once

// Shared pieces of the control tests: XML of ranges and frames, skins of solid-colour images so
// that every look can be read off the screen, and a panel dialog to put controls on.

#include "DialogTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

// A "Range" of that size, anchored by its left-top corner to the parent's left-top (or, with an
// aim, to that sibling's right-top) with the offset.
std::string RangeXml(int x, int y, int width, int height, const std::string& aim = "");
std::string ImageBackground(const std::string& file);
std::string SolidBackground(std::uint32_t rgb);
// A "Frame" definition with a solid background and the controls.
std::string Frame(const std::string& name, const std::string& controls,
                  std::uint32_t background = 0x282830);
// An image element of a look (e.g. "Normal") naming a file.
std::string ImageLook(const std::string& element, const std::string& file);

// A PNG of one colour (0xRRGGBB) and size.
std::string SolidPng(std::uint32_t rgb, int width, int height);

class ControlTest : public DialogTest {
protected:
    // The panel every test puts its controls on.
    static constexpr int kLeft = 100;
    static constexpr int kTop = 100;
    static constexpr BrimbleUI::RECT kPanelRect{kLeft, kTop, kLeft + 460, kTop + 300};
    // A spot of the panel that no control of these tests covers.
    static constexpr BrimbleUI::POINT kEmptySpot{kLeft + 450, kTop + 290};

    // Makes the skin: "Controls.xml" with a font "Text" and the definitions, and the files.
    void UseControlSkin(const std::string& definitions,
                        const std::vector<PackageEntry>& files = {});
    static bool Open(TestDialog& dialog, const char16_t* frame);
    // The centre of a control on the screen.
    static BrimbleUI::POINT Centre(TestDialog& dialog, const char16_t* name);
    // Clicks on the empty spot of the panel and waits until the panel has it: all input given
    // before has been handled by then.
    bool Settle(FakeInput& input, TestDialog& dialog);
};

} // namespace uitest
