// The shipped skin as the UI library reads it: the main window's definition, its thirteen
// controls where the layout puts them, and every resource they name.

#include "SkinTestSupport.h"

#include "BrimbleUI/BrimbleLayout.h"
#include "FakeWindow.h"
#include "SkinFixture.h"
#include "ui/platform/Utf16.h"
#include "ui/resources/ResMgr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace BrimbleUI {
// Readable failures.
void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace BrimbleUI

namespace {

using namespace BrimbleUI;
using uitest::FakeWindow;
using uitest::Held;

// A null attribute reads as "(null)", which no expected name or file equals, so a missing
// attribute shows up as a visible mismatch.
std::string Utf8(const char16_t* text) {
    return text != nullptr ? Utf16ToUtf8(text) : "(null)";
}

// Each test opens skin.dat from the build folder and loads MainDialog.xml from it. It keeps the
// MainDlg frame and the children of its Controls element for the tests to query.
class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string package = (skintest::BinDir() / "skin.dat").string();
        resMgr.SetSkinFile(Utf8ToUtf16(package).c_str(), 0);
        res.reset(resMgr.LoadXmlWndRes(u"MainDialog.xml"));
        // A fatal assertion in SetUp stops the test before its body uses res or frame.
        ASSERT_NE(res, nullptr);
        frame = res->FindNode(u"Frame", u"MainDlg");
        ASSERT_NE(frame, nullptr) << "no Frame MainDlg in MainDialog.xml of " << package;
        IXmlNode* list = frame->FindChild(u"Controls");
        ASSERT_NE(list, nullptr);
        // Children are kept in document order, which the layout test compares with the creation
        // order in MainDialogControls.
        for (IXmlNode* child = list->GetFirstChild(); child != nullptr;
             child = child->GetNextSibling()) {
            controls.push_back(child);
        }
    }

    // Linear search by the name attribute; a control without one reads as empty and never matches
    // a real name. A miss is recorded as a non-fatal failure and returns null, so callers still
    // assert on the result.
    IXmlNode* Control(const char16_t* name) {
        for (IXmlNode* control : controls) {
            if (std::u16string(control->GetAttribute(u"name", u"")) == name) {
                return control;
            }
        }
        ADD_FAILURE() << "no control " << Utf8(name);
        return nullptr;
    }

    // The image a background element shows, loaded from the package; its file name in `file`.
    Held<IImage> BackgroundImage(IXmlNode* background, std::string& file) {
        IXmlNode* image = background != nullptr ? background->FindChild(u"Image") : nullptr;
        // With no element or no Image child it returns null and leaves file as it was, so a caller
        // reusing file still sees the earlier name.
        if (image == nullptr) {
            return nullptr;
        }
        // The name is read before loading, so a failed load can still be reported with the file it
        // tried.
        file = Utf8(image->GetAttribute(u"file", nullptr));
        return Held<IImage>(LoadImageW(res.get(), image));
    }

    // The definition a "use" attribute names, or the element itself.
    IXmlNode* Resolved(IXmlNode* element, const char16_t* kind) {
        const char16_t* use = element->GetAttribute(u"use", nullptr);
        // When use names an absent definition, the caller receives what FindNode returns and
        // asserts that it is not null.
        return use != nullptr ? res->FindNode(kind, use) : element;
    }

    // Declared before res, so res is destroyed first and the resource manager outlives everything
    // loaded through it.
    CResMgr resMgr;
    Held<IXmlWndRes> res;
    // Both are set in SetUp, and the test body runs only if SetUp got this far without a fatal
    // failure.
    IXmlNode* frame = nullptr;
    std::vector<IXmlNode*> controls;
};

TEST_F(MainDialog, FrameIsTheWindowSizedBackgroundAtTheOrigin) {
    std::string file;
    const Held<IImage> image = BackgroundImage(frame->FindChild(u"Background"), file);
    // The frame background is the whole window: 493 by 284.
    EXPECT_EQ(file, "btn_main.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 493);
    EXPECT_EQ(image->GetHeight(), 284);

    // Measured against a parent standing for the screen, the frame sits at its origin.
    FakeWindow screen(u"", RECT{0, 0, 1920, 1080});
    IRange* range = LoadRange(res.get(), frame->FindChild(u"Range"));
    ASSERT_NE(range, nullptr);
    RECT rect{};
    range->GetRect(&screen, &rect);
    // The range is destroyed before the comparison; rect already holds the result.
    range->Destroy();
    EXPECT_EQ(rect, (RECT{0, 0, 493, 284}));
}

TEST_F(MainDialog, ThirteenControlsInOrderLaidOutToThePixel) {
    const auto& expected = skintest::MainDialogControls();
    ASSERT_EQ(controls.size(), expected.size());
    // The window somewhere on the screen, so that the conversion to client coordinates shows.
    constexpr int kLeft = 120;
    constexpr int kTop = 70;
    // Client rectangles are converted by adding the window's offset, so Path at {31, 159, 462,
    // 189} becomes {151, 229, 582, 259} on the screen.
    FakeWindow root(u"MainDlg", RECT{kLeft, kTop, kLeft + 493, kTop + 284});
    std::vector<std::unique_ptr<FakeWindow>> placed;
    for (size_t i = 0; i < controls.size(); ++i) {
        IXmlNode* control = controls[i];
        const std::string name = Utf8(control->GetAttribute(u"name", nullptr));
        SCOPED_TRACE(name);
        EXPECT_EQ(name, Utf8(expected[i].name));
        EXPECT_EQ(Utf8(control->GetName()), Utf8(expected[i].kind));

        // Placed as the parent's layout does: in order, each aiming at siblings already placed.
        IRange* range = LoadRange(res.get(), control->FindChild(u"Range"));
        ASSERT_NE(range, nullptr);
        RECT rect{};
        range->GetRect(&root, &rect);
        range->Destroy();
        EXPECT_EQ(rect, expected[i].rect);
        // Each placed control joins root in screen coordinates, so a later control's range that
        // refers to it finds it where the layout put it.
        placed.push_back(std::make_unique<FakeWindow>(
            Utf8ToUtf16(name),
            RECT{rect.left + kLeft, rect.top + kTop, rect.right + kLeft, rect.bottom + kTop}));
        root.AddChild(placed.back().get());
    }
}

TEST_F(MainDialog, ButtonsShowTheirImageForEveryStateAtTheirOwnSize) {
    // Image files per button, in the same state order as states below: Normal, Hover, Pushed,
    // Disable.
    const std::map<std::u16string, std::vector<std::string>> buttons{
        {u"Browse",
         {"btn_save_normal.png", "btn_save_hover.png", "btn_save_press.png",
          "btn_save_disable.png"}},
        {u"Begin",
         {"btn_start_normal.png", "btn_start_hover.png", "btn_start_press.png",
          "btn_start_disable.png"}},
        {u"Pause",
         {"btn_pause_normal.png", "btn_pause_hover.png", "btn_pause_press.png",
          "btn_pause_disable.png"}},
        {u"Install",
         {"btn_install_normal.png", "btn_install_hover.png", "btn_install_press.png",
          "btn_install_disable.png"}},
        // The window buttons show their pushed image when disabled.
        {u"Close",
         {"btn_close_normal.png", "btn_close_hover.png", "btn_close_press.png",
          "btn_close_press.png"}},
        {u"Min",
         {"btn_minimum_normal.png", "btn_minimum_hover.png", "btn_minimum_press.png",
          "btn_minimum_press.png"}},
    };
    // Walks the shared layout table to get each control's rectangle; controls with no entry in
    // buttons are not buttons and are skipped.
    for (const skintest::ControlPlace& place : skintest::MainDialogControls()) {
        const auto images = buttons.find(place.name);
        if (images == buttons.end()) {
            continue;
        }
        SCOPED_TRACE(Utf8(place.name));
        IXmlNode* button = Control(place.name);
        ASSERT_NE(button, nullptr);
        const char16_t* states[] = {u"Normal", u"Hover", u"Pushed", u"Disable"};
        for (int state = 0; state < 4; ++state) {
            SCOPED_TRACE(Utf8(states[state]));
            IXmlNode* look = button->FindChild(states[state]);
            ASSERT_NE(look, nullptr);
            std::string file;
            const Held<IImage> image = BackgroundImage(look->FindChild(u"Background"), file);
            EXPECT_EQ(file, images->second[state]);
            ASSERT_NE(image, nullptr) << file << " does not load from the package";
            // Every state image has exactly the control's size: Browse is 458 - 432 = 26 by 26,
            // Begin is 90 by 30 and Min is 28 by 24.
            EXPECT_EQ(image->GetWidth(), place.rect.right - place.rect.left);
            EXPECT_EQ(image->GetHeight(), place.rect.bottom - place.rect.top);
        }
    }
}

TEST_F(MainDialog, StaticsCarryTheirStyleFontColourAndText) {
    // The expected look of one static: its style attribute, its resolved font height, its colour,
    // and its text ("" when there is no Text element).
    struct Expected {
        const char16_t* name;
        const char* style;
        int height;
        Color color;
        const char* text;
    };
    const Color light{231, 202, 168, 0};
    const Color muted{184, 160, 138, 0};
    const Expected statics[] = {
        {u"Path", "PathEllipsis", -13, light, ""},
        {u"DownloadSize", "Right", -12, light, ""},
        {u"DownloadSpeed", "Right", -12, light, ""},
        {u"VersionText", "", -15, muted, "当前版本:"},
        {u"Version", "", -15, muted, ""},
        {u"InfoStc", "", -12, light, ""},
    };
    for (const Expected& e : statics) {
        SCOPED_TRACE(Utf8(e.name));
        IXmlNode* control = Control(e.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(Utf8(control->GetAttribute(u"style", u"")), e.style);

        IXmlNode* fontElement = control->FindChild(u"Font");
        ASSERT_NE(fontElement, nullptr);
        // A Font element may refer to a shared definition through use, and the attributes are
        // checked on that definition. LoadFont is still given the element itself.
        IXmlNode* font = Resolved(fontElement, u"Font");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(Utf8(font->GetAttribute(u"face", nullptr)), "微软雅黑");
        EXPECT_EQ(font->GetAttributeInt(u"height", 0), e.height);
        EXPECT_EQ(font->GetAttributeInt(u"weight", 0), 700);
        EXPECT_NE(Held<IFont>(LoadFont(res.get(), fontElement)), nullptr);

        // Starts from all ones, which match no expected channel, so a LoadColor that leaves any
        // field untouched fails the comparison.
        Color color{1, 1, 1, 1};
        ASSERT_TRUE(LoadColor(res.get(), control->FindChild(u"Color"), color));
        // Compared as vectors so that a mismatch prints every channel.
        EXPECT_EQ(std::vector<int>({color.red, color.green, color.blue, color.alpha}),
                  std::vector<int>({e.color.red, e.color.green, e.color.blue, e.color.alpha}));

        IXmlNode* text = control->FindChild(u"Text");
        EXPECT_EQ(text != nullptr ? Utf8(text->GetText()) : "", e.text);
    }

    // The path field: its background and the margins that keep the text clear of Browse.
    IXmlNode* path = Control(u"Path");
    ASSERT_NE(path, nullptr);
    std::string file;
    const Held<IImage> field = BackgroundImage(path->FindChild(u"Background"), file);
    EXPECT_EQ(file, "bg_pbr.png");
    ASSERT_NE(field, nullptr);
    // The field is 431 by 30, the same size as the Path control itself.
    EXPECT_EQ(field->GetWidth(), 431);
    EXPECT_EQ(field->GetHeight(), 30);
    IXmlNode* marge = path->FindChild(u"Marge");
    ASSERT_NE(marge, nullptr);
    EXPECT_EQ(marge->GetAttributeInt(u"left", -1), 5);
    // A right margin of 30 ends the text at 462 - 30 = 432, which is the left edge of Browse
    // inside the Path rectangle.
    EXPECT_EQ(marge->GetAttributeInt(u"right", -1), 30);
    EXPECT_EQ(marge->GetAttributeInt(u"top", -1), 5);
    EXPECT_EQ(marge->GetAttributeInt(u"bottom", -1), 5);
}

TEST_F(MainDialog, ProgressBarStretchesItsFillOverItsTrack) {
    IXmlNode* progress = Control(u"Progress");
    ASSERT_NE(progress, nullptr);
    std::string file;
    const Held<IImage> track = BackgroundImage(progress->FindChild(u"Background"), file);
    EXPECT_EQ(file, "pbr_1.png");
    ASSERT_NE(track, nullptr);
    // The track has the Progress control's full size: 461 - 32 = 429 by 211 - 197 = 14.
    EXPECT_EQ(track->GetWidth(), 429);
    EXPECT_EQ(track->GetHeight(), 14);

    // The fill's Image sits directly in ProgressBack, so ProgressBack is passed where the other
    // callers pass a Background element.
    IXmlNode* fill = progress->FindChild(u"ProgressBack");
    const Held<IImage> bar = BackgroundImage(fill, file);
    EXPECT_EQ(file, "pbr_2.png");
    ASSERT_NE(bar, nullptr);
    // Only the height is checked, because the fill's width is stretched when drawn.
    EXPECT_EQ(bar->GetHeight(), 14);
    IXmlNode* stretch = fill->FindChild(u"Image")->FindChild(u"Stretch");
    ASSERT_NE(stretch, nullptr) << "without margins the fill would be drawn unscaled";
    // All four stretch margins are 0, so the whole image scales with no fixed border.
    for (const char16_t* side : {u"left", u"top", u"right", u"bottom"}) {
        EXPECT_EQ(stretch->GetAttributeInt(side, -1), 0) << Utf8(side);
    }
}

} // namespace
