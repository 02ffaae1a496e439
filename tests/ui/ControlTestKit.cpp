/*
 * Turns a few numbers into skin XML fragments and solid-colour PNGs, and gives ControlTest its
 * helpers. The fragments nest: RangeXml and the backgrounds go inside controls, and controls go
 * inside Frame. UseControlSkin wraps all the definitions into Controls.xml with a "Text" font,
 * then UseSkin packages that with the image files. Open, Centre and Settle then act on a
 * TestDialog built from that skin over kPanelRect.
 */
#include "ControlTestKit.h"

#include "SkinFixture.h"

#include <cstdio>

namespace uitest {

using namespace BrimbleUI;

// With no aim the corner anchors to the parent's left-top. With aim "Grown" the attributes become
// aimPosition="RightTop" anchorAim="Grown", so an x of 5 puts the left edge 5 pixels right of
// Grown.
std::string RangeXml(int x, int y, int width, int height, const std::string& aim) {
    return "<Range><Size cx=\"" + std::to_string(width) + "\" cy=\"" + std::to_string(height) +
           "\"/><Anchors><Anchor position=\"LeftTop\" aimPosition=\"" +
           (aim.empty() ? "LeftTop" : "RightTop") + "\"" +
           (aim.empty() ? "" : " anchorAim=\"" + aim + "\"") + "><Offset x=\"" + std::to_string(x) +
           "\" y=\"" + std::to_string(y) + "\"/></Anchor></Anchors></Range>";
}

std::string ImageBackground(const std::string& file) {
    return "<Background><Image file=\"" + file + "\"/></Background>";
}

std::string SolidBackground(std::uint32_t rgb) {
    // 0x282830 gives red 40, green 40 and blue 48.
    return "<Background><Solid red=\"" + std::to_string(rgb >> 16) + "\" green=\"" +
           std::to_string((rgb >> 8) & 0xFF) + "\" blue=\"" + std::to_string(rgb & 0xFF) +
           "\"/></Background>";
}

std::string Frame(const std::string& name, const std::string& controls, std::uint32_t background) {
    return "<Frame name=\"" + name + "\">" + SolidBackground(background) + "<Controls>" + controls +
           "</Controls></Frame>";
}

std::string ImageLook(const std::string& element, const std::string& file) {
    return "<" + element + " file=\"" + file + "\"/>";
}

std::string SolidPng(std::uint32_t rgb, int width, int height) {
    // Each pixel is the colour shifted up one byte with 0xFF below it, so 0xC83228 becomes
    // 0xC83228FF. Width is widened to size_t before multiplying.
    return EncodePng(
        std::vector<std::uint32_t>(static_cast<size_t>(width) * height, rgb << 8 | 0xFFu), width,
        height);
}

void ControlTest::UseControlSkin(const std::string& definitions,
                                 const std::vector<PackageEntry>& files) {
    std::vector<PackageEntry> entries{
        {"Controls.xml",
         SkinXml("<Font name=\"Text\" face=\"微软雅黑\" height=\"-12\" weight=\"400\"/>" +
                 definitions)}};
    entries.insert(entries.end(), files.begin(), files.end());
    UseSkin(entries);
}

bool ControlTest::Open(TestDialog& dialog, const char16_t* frame) {
    return dialog.Create(nullptr, &kPanelRect, u"Controls.xml", u"Frame", frame, nullptr) != 0;
}

POINT ControlTest::Centre(TestDialog& dialog, const char16_t* name) {
    const RECT rect = dialog.ScreenRect(name);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool ControlTest::Settle(FakeInput& input, TestDialog& dialog) {
    const size_t before = dialog.Count(WM_LBUTTONUP);
    input.Click(kEmptySpot.x, kEmptySpot.y);
    return PumpUntil([&] { return dialog.Count(WM_LBUTTONUP) > before; });
}

} // namespace uitest
