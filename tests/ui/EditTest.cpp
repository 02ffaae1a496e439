// Edit boxes against a real X server, typed into with real key presses (characters outside the
// keyboard map get spare keys, as input tools give them) and with the clipboard read and written
// by xclip, another program: what the messages do with the content, typing, deleting and moving
// by whole characters, selections and the clipboard, the styles that refuse input, lines, the
// scroll bar, links, and the look.

#include "ControlTestKit.h"
#include "GoldenImage.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include "ui/platform/Utf16.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fstream>
#include <sstream>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kNormal = 0x303038;
constexpr std::uint32_t kFocus = 0x384058;
constexpr std::uint32_t kReadOnly = 0x402828;

std::string EditXml(const std::string& name, const std::string& style, int y, int height,
                    const std::string& extra = "") {
    return "<Edit name=\"" + name + "\" style=\"" + style + "\">" + RangeXml(20, y, 200, height) +
           "<Background><Normal><Solid red=\"48\" green=\"48\" blue=\"56\"/></Normal><Focus>"
           "<Solid red=\"56\" green=\"64\" blue=\"88\"/></Focus><ReadOnly><Solid red=\"64\" "
           "green=\"40\" blue=\"40\"/></ReadOnly></Background><Font use=\"Text\"/>"
           "<TextColor red=\"240\" green=\"240\" blue=\"240\"/><Marge left=\"4\" top=\"4\" "
           "right=\"4\" bottom=\"4\"/>" +
           extra + "</Edit>";
}

std::string Edits() {
    const std::string scroll =
        "<Scroll name=\"Bar\"><Range><Size cx=\"10\" cy=\"64\"/><Anchors><Anchor "
        "position=\"RightTop\" aimPosition=\"RightTop\"/></Anchors></Range><Back>"
        "<Normal file=\"bb.png\"/></Back><Top><Normal file=\"ar.png\"/></Top><Bottom>"
        "<Normal file=\"ar.png\"/></Bottom><Slider><Normal file=\"th.png\"/></Slider></Scroll>";
    return EditXml("Single", "", 40, 24) + EditXml("Pass", "Password", 70, 24) +
           EditXml("Digits", "Number", 100, 24) + EditXml("Reader", "ReadOnly", 130, 24) +
           EditXml("Multi", "Multiline, Vertical Scroll, Want Return, LineChange, RequestSize", 160,
                   72, scroll) +
           EditXml("Plain", "Multiline, Simple", 240, 40);
}

// Answers the edit's question for an image's text, as a program's filter may.
class ImageNames : public IMessageFilter {
public:
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM, int& handled) override {
        if (message == UIM_EDIT_IMAGETEXT &&
            std::u16string(reinterpret_cast<const char16_t*>(wParam)) == u"#smile") {
            handled = 1;
            return reinterpret_cast<LRESULT>(u"[smile]");
        }
        return 0;
    }
};

class Edits : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        UseControlSkin(Frame("Panel", uitest::Edits()),
                       {{"bb.png", SolidPng(0x505050)},
                        {"ar.png", SolidPng(0xC83228, 10, 10)},
                        {"th.png", SolidPng(0xE0E0E0)},
                        {"smile.png", SolidPng(0xF0C020, 14, 14)}});
    }

    static std::u16string TextOf(IWindow* edit) {
        const auto length = static_cast<size_t>(edit->SendMessageW(UIM_GETTEXTLENGTH, 0, 0));
        std::u16string text(length + 1, u'?');
        const LRESULT copied =
            edit->SendMessageW(UIM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
        EXPECT_EQ(static_cast<size_t>(copied), length);
        EXPECT_EQ(text[length], u'\0');
        text.resize(length);
        return text;
    }
    static void SetText(IWindow* edit, const char16_t* text) {
        edit->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::pair<int, int> Selection(IWindow* edit) {
        int start = -1;
        int end = -1;
        edit->SendMessageW(UIM_EDIT_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Pumps until the edit holds the text (a failure says what it held).
    bool Holds(IWindow* edit, const std::u16string& text) {
        std::u16string seen;
        const bool held = PumpUntil([&] { return (seen = TextOf(edit)) == text; });
        EXPECT_TRUE(held) << "holds \"" << Utf16ToUtf8(seen) << "\", wanted \"" << Utf16ToUtf8(text)
                          << "\"";
        return held;
    }
    // Gives the edit the focus with a click into it and waits until it has it.
    bool ClickInto(FakeInput& input, TestDialog& dialog, const char16_t* name) {
        // Clicks before the window shows would go to the screen's root.
        const RECT rect = dialog.ScreenRect(name);
        if (!PumpUntil([&] {
                const std::uint32_t corner = PixelAt(rect.left + 1, rect.top + 1);
                return corner == kNormal || corner == kFocus || corner == kReadOnly;
            })) {
            return false;
        }
        const POINT centre = Centre(dialog, name);
        input.Click(centre.x, centre.y);
        IWindow* edit = dialog.Control(name);
        return PumpUntil([&] { return dialog.GetFocus() == edit; });
    }
    static void Chord(FakeInput& input, unsigned long modifier, unsigned long key) {
        input.Key(modifier, true);
        input.Tap(key);
        input.Key(modifier, false);
    }

    // The clipboard as another program reads it (the UI thread keeps pumping meanwhile, so that
    // it can answer when it owns the clipboard). Nothing when xclip got no text.
    std::optional<std::string> ReadClipboard() {
        const std::filesystem::path out = m_files.path() / "clipboard.out";
        testsupport::ChildProcess::Options options;
        options.stdoutPath = out.string();
        testsupport::ChildProcess xclip(
            {"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, options);
        std::optional<int> status;
        PumpUntil([&] { return (status = xclip.wait(std::chrono::milliseconds(0))).has_value(); });
        if (status != 0) {
            return std::nullopt;
        }
        std::ifstream file(out);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Runs `action` (key presses that copy) and waits until the clipboard has a new owner.
    bool TakesTheClipboard(const std::function<void()>& action) {
        Display* display = XOpenDisplay(m_xvfb.display().c_str());
        if (display == nullptr) {
            return false;
        }
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const ::Window before = XGetSelectionOwner(display, clipboard);
        action();
        const bool taken = PumpUntil([&] {
            const ::Window owner = XGetSelectionOwner(display, clipboard);
            return owner != None && owner != before;
        });
        XCloseDisplay(display);
        return taken;
    }
    // Another program takes the clipboard with a text and serves it until the test ends.
    void OfferClipboard(const std::string& utf8) {
        const std::filesystem::path in = m_files.path() / "clipboard.in";
        std::ofstream(in) << utf8;
        EXPECT_TRUE(TakesTheClipboard([&] {
            m_clipboardOwner = std::make_unique<testsupport::ChildProcess>(
                std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "UTF8_STRING",
                                         "-quiet", "-i", in.string()});
        }));
    }

    testsupport::TempDir m_files{"brimble-edit-test"};
    std::unique_ptr<testsupport::ChildProcess> m_clipboardOwner;
};

TEST_F(Edits, MessagesInsertClearSelectAndGiveTheTextOut) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* single = dialog.Control(u"Single");
        IWindow* multi = dialog.Control(u"Multi");
        ASSERT_NE(single, nullptr);
        ASSERT_NE(multi, nullptr);
        // The edit inserts; it does not replace.
        SetText(single, u"ab");
        SetText(single, u"cd");
        EXPECT_EQ(TextOf(single), u"abcd");
        single->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
        SetText(single, u"xy");
        EXPECT_EQ(TextOf(single), u"xy");
        // Line breaks: kept by multi-line edits, dropped by single-line ones.
        SetText(multi, u"a\r\nb");
        EXPECT_EQ(multi->SendMessageW(UIM_GETTEXTLENGTH, 0, 0), 4);
        EXPECT_EQ(TextOf(multi), u"a\r\nb");
        single->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
        SetText(single, u"a\r\nb");
        EXPECT_EQ(TextOf(single), u"ab");

        // A buffer just long enough gets every character and no terminator beyond it.
        char16_t exact[3] = {u'?', u'?', u'#'};
        EXPECT_EQ(single->SendMessageW(UIM_GETTEXT, 2, reinterpret_cast<LPARAM>(exact)), 2);
        EXPECT_EQ(std::u16string(exact, 3), u"ab#");
        char16_t shortBuffer[2] = {u'?', u'#'};
        EXPECT_EQ(single->SendMessageW(UIM_GETTEXT, 1, reinterpret_cast<LPARAM>(shortBuffer)), 1);
        EXPECT_EQ(std::u16string(shortBuffer, 2), u"a#");

        // Selections: reversed ends are swapped, the end is limited, a start outside puts the
        // caret at the end.
        single->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
        SetText(single, u"hello");
        const struct {
            std::intptr_t start;
            std::intptr_t end;
            std::pair<int, int> selected;
        } kSelections[] = {{1, 3, {1, 3}},  {4, 2, {2, 4}}, {2, 50, {2, 5}},
                           {-1, 2, {5, 5}}, {5, 5, {5, 5}}, {9, 1, {1, 5}}};
        for (const auto& step : kSelections) {
            single->SendMessageW(UIM_EDIT_SETSEL, static_cast<WPARAM>(step.start), step.end);
            EXPECT_EQ(Selection(single), step.selected) << step.start << ".." << step.end;
        }
        // Typing replaces the selection.
        single->SendMessageW(UIM_EDIT_SETSEL, 1, 4);
        SetText(single, u"ipp");
        EXPECT_EQ(TextOf(single), u"hippo");

        // A maximum length refuses an insertion whole.
        single->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
        single->SendMessageW(UIM_EDIT_SETMAXLENGTH, 5, 0);
        SetText(single, u"abcd");
        SetText(single, u"xy");
        EXPECT_EQ(TextOf(single), u"abcd");
        SetText(single, u"x");
        EXPECT_EQ(TextOf(single), u"abcdx");
        single->SendMessageW(UIM_EDIT_SETMAXLENGTH, 0, 0);
        SetText(single, u"yz");
        EXPECT_EQ(TextOf(single), u"abcdxyz");

        // Read-only edits take text at the end, whatever is selected.
        IWindow* reader = dialog.Control(u"Reader");
        EXPECT_EQ(reader->SendMessageW(UIM_EDIT_SETREADONLY, 1, 0),
                  static_cast<LRESULT>(UIES_READONLY));
        SetText(reader, u"log");
        reader->SendMessageW(UIM_EDIT_SETSEL, 0, 1);
        SetText(reader, u" more");
        EXPECT_EQ(TextOf(reader), u"log more");
        EXPECT_EQ(reader->SendMessageW(UIM_EDIT_SETREADONLY, 0, 0),
                  static_cast<LRESULT>(UIES_READONLY));
        EXPECT_EQ(reader->SendMessageW(UIM_EDIT_SETREADONLY, 0, 0), 0);
        dialog.Destroy();
    });
}

TEST_F(Edits, LinksAndImagesCountAsTheirTextAndSimpleEditsRefuseThem) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* multi = dialog.Control(u"Multi");
        IImage* smile = CBrimbleApp::Instance().ResourceMgr()->LoadImage(u"smile.png", 1);
        ASSERT_NE(smile, nullptr);
        SetText(multi, u"see ");
        EXPECT_EQ(multi->SendMessageW(UIM_EDIT_INSERTLINK,
                                      reinterpret_cast<WPARAM>(u"https://quarrow.invalid"),
                                      reinterpret_cast<LPARAM>(u"the site")),
                  1);
        EXPECT_EQ(multi->SendMessageW(UIM_EDIT_INSERTIMAGE, reinterpret_cast<WPARAM>(u"#smile"),
                                      reinterpret_cast<LPARAM>(smile)),
                  1);
        // The image stands for its code: two-character codes count two.
        EXPECT_EQ(TextOf(multi), u"see the site#smile");
        ImageNames names;
        multi->SendMessageW(UIM_SETOWNERFILTER, 0, reinterpret_cast<LPARAM>(&names));
        EXPECT_EQ(TextOf(multi), u"see the site[smile]");
        multi->SendMessageW(UIM_SETOWNERFILTER, 0, 0);
        const struct { const char16_t* text; } kRefused[] = {{nullptr}, {u""}, {u"two\nlines"}};
        for (const auto& link : kRefused) {
            EXPECT_EQ(
                multi->SendMessageW(UIM_EDIT_INSERTLINK, 0, reinterpret_cast<LPARAM>(link.text)),
                0);
        }
        IWindow* plain = dialog.Control(u"Plain");
        EXPECT_EQ(plain->SendMessageW(UIM_EDIT_INSERTLINK, 0, reinterpret_cast<LPARAM>(u"x")), 0);
        EXPECT_EQ(plain->SendMessageW(UIM_EDIT_INSERTIMAGE, 0, reinterpret_cast<LPARAM>(smile)), 0);
        // A link that would pass the maximum length is refused; an image once the edit is full.
        multi->SendMessageW(UIM_EDIT_SETMAXLENGTH, 20, 0);
        EXPECT_EQ(multi->SendMessageW(UIM_EDIT_INSERTLINK, 0, reinterpret_cast<LPARAM>(u"abc")), 0);
        EXPECT_EQ(multi->SendMessageW(UIM_EDIT_INSERTLINK, 0, reinterpret_cast<LPARAM>(u"ab")), 1);
        smile->Release();
        dialog.Destroy();
    });
}

TEST_F(Edits, TypingAsciiCjkAndEmojiMovesAndDeletesByWholeCharacters) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* single = dialog.Control(u"Single");
        ASSERT_TRUE(ClickInto(input, dialog, u"Single"));
        input.Type(U"ab 中文\U0001F600z");
        ASSERT_TRUE(Holds(single, u"ab 中文\U0001F600z"));
        // Back over z and the emoji (one character), then delete what lies before the caret.
        input.Tap(XK_Left);
        input.Tap(XK_Left);
        input.Tap(XK_BackSpace);
        ASSERT_TRUE(Holds(single, u"ab 中\U0001F600z"));
        EXPECT_EQ(Selection(single), std::make_pair(4, 4));
        // Delete takes the whole emoji.
        input.Tap(XK_Delete);
        ASSERT_TRUE(Holds(single, u"ab 中z"));
        input.Tap(XK_End);
        input.Type(U"\U0001F600");
        ASSERT_TRUE(Holds(single, u"ab 中z\U0001F600"));
        input.Tap(XK_BackSpace);
        ASSERT_TRUE(Holds(single, u"ab 中z"));
        // Each change was told: 7 typed characters, the emoji again, and 3 deletions.
        std::size_t changes = 0;
        for (const Seen& seen : dialog.Of(WM_COMMAND)) {
            changes += seen.wParam == UIEN_CHANGE ? 1 : 0;
        }
        EXPECT_EQ(changes, 7u + 1u + 3u);
        dialog.Destroy();
    });
}

TEST_F(Edits, SelectionsTravelThroughTheClipboardAsUtf8) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* single = dialog.Control(u"Single");
        ASSERT_TRUE(ClickInto(input, dialog, u"Single"));
        input.Type(U"save to 下载");
        ASSERT_TRUE(Holds(single, u"save to 下载"));
        // Shift+Home selects back to the start; Ctrl+C copies for every other program.
        Chord(input, XK_Shift_L, XK_Home);
        ASSERT_TRUE(PumpUntil([&] { return Selection(single) == std::make_pair(0, 10); }));
        ASSERT_TRUE(TakesTheClipboard([&] { Chord(input, XK_Control_L, XK_c); }));
        EXPECT_EQ(ReadClipboard(), std::optional<std::string>("save to 下载"));

        // Another program's text replaces the selection.
        OfferClipboard("ünïcode 文字");
        Chord(input, XK_Control_L, XK_v);
        ASSERT_TRUE(Holds(single, u"ünïcode 文字"));
        // Ctrl+A and Ctrl+X: all of it goes to the clipboard and out of the edit.
        Chord(input, XK_Control_L, XK_a);
        Chord(input, XK_Control_L, XK_x);
        ASSERT_TRUE(Holds(single, u""));
        EXPECT_EQ(ReadClipboard(), std::optional<std::string>("ünïcode 文字"));
        dialog.Destroy();
    });
}

TEST_F(Edits, PasswordFieldsDrawStarsAndNeverGiveTheirTextToTheClipboard) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* pass = dialog.Control(u"Pass");
        OfferClipboard("before");
        ASSERT_TRUE(ClickInto(input, dialog, u"Pass"));
        input.Type(U"secret");
        ASSERT_TRUE(Holds(pass, u"secret"));
        Chord(input, XK_Control_L, XK_a);
        ASSERT_TRUE(PumpUntil([&] { return Selection(pass) == std::make_pair(0, 6); }));
        Chord(input, XK_Control_L, XK_c);
        Chord(input, XK_Control_L, XK_x);
        // Left collapses the selection once copy and cut have had their turn: cut did nothing
        // either, the text stays and the clipboard keeps the other program's.
        input.Tap(XK_Left);
        ASSERT_TRUE(PumpUntil([&] { return Selection(pass) == std::make_pair(5, 5); }));
        EXPECT_EQ(TextOf(pass), u"secret");
        EXPECT_EQ(ReadClipboard(), std::optional<std::string>("before"));
        // Line breaks are no password's: Enter and pasted lines add none.
        SetText(pass, u"a\nb");
        EXPECT_EQ(TextOf(pass), u"secreabt");
        dialog.Destroy();
    });
}

TEST_F(Edits, ReadOnlyAndNumberEditsRefuseWhatTheyMust) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* digits = dialog.Control(u"Digits");
        ASSERT_TRUE(ClickInto(input, dialog, u"Digits"));
        input.Type(U"a1b2 3");
        input.Tap(XK_Return);
        input.Type(U"4");
        ASSERT_TRUE(Holds(digits, u"1234"));

        IWindow* reader = dialog.Control(u"Reader");
        SetText(reader, u"fixed");
        OfferClipboard("pasted");
        ASSERT_TRUE(ClickInto(input, dialog, u"Reader"));
        input.Type(U"xy");
        input.Tap(XK_BackSpace);
        input.Tap(XK_Home);
        input.Tap(XK_Delete);
        Chord(input, XK_Control_L, XK_v);
        Chord(input, XK_Control_L, XK_a);
        ASSERT_TRUE(PumpUntil([&] { return Selection(reader) == std::make_pair(0, 5); }));
        EXPECT_EQ(TextOf(reader), u"fixed");
        // Copying still works.
        ASSERT_TRUE(TakesTheClipboard([&] { Chord(input, XK_Control_L, XK_c); }));
        EXPECT_EQ(ReadClipboard(), std::optional<std::string>("fixed"));
        dialog.Destroy();
    });
}

TEST_F(Edits, MultilineEditsBreakLinesScrollAndReportTheirSize) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* multi = dialog.Control(u"Multi");
        IWindow* bar = multi->GetChild(u"Bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsWindowVisible(), 0);
        ASSERT_TRUE(ClickInto(input, dialog, u"Multi"));
        // Enter in an empty edit: one break, and the caret on the second line.
        input.Tap(XK_Return);
        ASSERT_TRUE(Holds(multi, u"\r\n"));
        EXPECT_EQ(Selection(multi), std::make_pair(1, 1));
        const auto lineChanges = [&] {
            std::vector<std::pair<int, int>> changes;
            for (const Seen& seen : dialog.Of(UIM_EDIT_LINECHANGE)) {
                changes.emplace_back(static_cast<int>(seen.lParam >> 16),
                                     static_cast<int>(seen.lParam & 0xFFFF));
            }
            return changes;
        };
        EXPECT_EQ(lineChanges(), (std::vector<std::pair<int, int>>{{0, 2}}));
        input.Type(U"one");
        input.Tap(XK_Return);
        input.Type(U"two");
        input.Tap(XK_Return);
        input.Type(U"three");
        input.Tap(XK_Return);
        input.Type(U"fourteen");
        ASSERT_TRUE(Holds(multi, u"\r\none\r\ntwo\r\nthree\r\nfourteen"));
        // Five lines do not fit 64 pixels: the bar shows and follows the caret to the end.
        ASSERT_TRUE(PumpUntil([&] { return bar->IsWindowVisible() == 1; }));
        const LRESULT bottom = bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0);
        EXPECT_GT(bottom, 0);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETMAX, 0, 0) -
                      bar->SendMessageW(UIM_SCROLL_GETPAGE, 0, 0),
                  bottom);
        // Up twice aims for the same column: from the end of "fourteen" past the shorter
        // "three" to the end of "two" (before the break that begins the next line).
        input.Tap(XK_Up);
        input.Tap(XK_Up);
        ASSERT_TRUE(PumpUntil([&] { return Selection(multi) == std::make_pair(8, 8); }));
        input.Tap(XK_Home);
        ASSERT_TRUE(PumpUntil([&] { return Selection(multi) == std::make_pair(5, 5); }));
        // Ctrl+Home is no key of the edit; scroll to the top with the bar's messages.
        multi->SendMessageW(WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 0);

        // The line count went up by one at each Enter; the last report says five.
        const auto changes = lineChanges();
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), std::make_pair(4, 5));
        // Each report of the needed height is the content's plus the margins, growing.
        const auto sizes = dialog.Of(UIM_EDIT_REQUESTSIZE);
        ASSERT_GE(sizes.size(), 2u);
        EXPECT_LT(sizes.front().lParam, sizes.back().lParam);
        EXPECT_GT(sizes.back().lParam, 64 + 8);

        // Clearing reports the lines gone.
        multi->SendMessageW(UIM_EDIT_CLEAR, 0, 0);
        EXPECT_EQ(lineChanges().back(), std::make_pair(5, 0));
        EXPECT_EQ(bar->IsWindowVisible(), 0);
        dialog.Destroy();
    });
}

TEST_F(Edits, FocusLooksAndNotificationsFollowTheFocus) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        const RECT single = dialog.ScreenRect(u"Single");
        const RECT reader = dialog.ScreenRect(u"Reader");
        ASSERT_TRUE(Shows(single.left + 1, single.top + 1, kNormal));
        EXPECT_TRUE(Shows(reader.left + 1, reader.top + 1, kReadOnly));
        // The window is active before the edit takes the focus, so that the edit hears of it
        // once.
        ASSERT_TRUE(Settle(input, dialog));
        ASSERT_TRUE(ClickInto(input, dialog, u"Single"));
        EXPECT_TRUE(Shows(single.left + 1, single.top + 1, kFocus));
        // Tab moves on to the password field (single-line edits are tab stops).
        input.Tap(XK_Tab);
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetFocus() == dialog.Control(u"Pass"); }));
        EXPECT_TRUE(Shows(single.left + 1, single.top + 1, kNormal));
        std::vector<std::pair<std::u16string, WPARAM>> told;
        for (const Seen& seen : dialog.Of(WM_COMMAND)) {
            if (seen.wParam == UIEN_SETFOCUS || seen.wParam == UIEN_KILLFOCUS) {
                told.emplace_back(reinterpret_cast<const char16_t*>(seen.lParam), seen.wParam);
            }
        }
        EXPECT_EQ(told, (std::vector<std::pair<std::u16string, WPARAM>>{{u"Single", UIEN_SETFOCUS},
                                                                        {u"Single", UIEN_KILLFOCUS},
                                                                        {u"Pass", UIEN_SETFOCUS}}));
        dialog.Destroy();
    });
}

TEST_F(Edits, ClicksPlaceTheCaretDragsSelectAndLinksAreReported) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* single = dialog.Control(u"Single");
        SetText(single, u"0123456789");
        const RECT rect = dialog.ScreenRect(u"Single");
        ASSERT_TRUE(Shows(rect.left + 1, rect.top + 1, kNormal));
        const int row = (rect.top + rect.bottom) / 2;
        // Far right of the text: after the last character; far left: before the first.
        input.Click(rect.right - 6, row);
        ASSERT_TRUE(PumpUntil([&] { return Selection(single) == std::make_pair(10, 10); }));
        input.Click(rect.left + 4, row);
        ASSERT_TRUE(PumpUntil([&] { return Selection(single) == std::make_pair(0, 0); }));
        // A drag from the start to the far right selects everything.
        input.MoveTo(rect.left + 4, row);
        input.Button(true);
        input.MoveTo(rect.left + 60, row);
        input.MoveTo(rect.right - 6, row);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return Selection(single) == std::make_pair(0, 10); }));

        IWindow* multi = dialog.Control(u"Multi");
        multi->SendMessageW(UIM_EDIT_INSERTLINK, reinterpret_cast<WPARAM>(u"quarrow:help"),
                            reinterpret_cast<LPARAM>(u"help"));
        // The texts of a link notification live as long as the call.
        std::vector<std::pair<std::u16string, std::u16string>> clicked;
        dialog.handler = [&](std::uint32_t message, WPARAM wParam,
                             LPARAM lParam) -> std::optional<LRESULT> {
            if (message == UIM_EDIT_LINKCLICKED) {
                clicked.emplace_back(reinterpret_cast<const char16_t*>(wParam),
                                     reinterpret_cast<const char16_t*>(lParam));
            }
            return std::nullopt;
        };
        const RECT multiRect = dialog.ScreenRect(u"Multi");
        // The single-line edit keeps the pointer after the click until it leaves it; then the
        // next move is the link's.
        input.MoveTo(multiRect.left + 8, multiRect.top + 10);
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetCapture() == nullptr; }));
        input.MoveTo(multiRect.left + 9, multiRect.top + 10);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_EDIT_LINKENTER) == 1; }));
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return clicked.size() == 1; }));
        EXPECT_EQ(clicked[0],
                  std::make_pair(std::u16string(u"quarrow:help"), std::u16string(u"help")));
        // Leaving the link (and the edit) is told as well.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        EXPECT_TRUE(PumpUntil([&] { return dialog.Count(UIM_EDIT_LINKLEAVE) >= 1; }));
        dialog.Destroy();
    });
}

TEST_F(Edits, ASingleLineThatOverflowsShowsTheCaretsEndOfTheText) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* single = dialog.Control(u"Single");
        const std::u16string digits = u"0123456789";
        std::u16string longText;
        for (int i = 0; i < 6; ++i) {
            longText += digits;
        }
        SetText(single, longText.c_str());
        // The number field shows the same digits, fitting, at the same x.
        SetText(dialog.Control(u"Digits"), digits.c_str());
        const RECT singleRect = dialog.ScreenRect(u"Single");
        const RECT digitsRect = dialog.ScreenRect(u"Digits");
        ASSERT_TRUE(Shows(singleRect.left + 1, singleRect.top + 1, kNormal));
        const auto start = [&](const RECT& rect) {
            return SettledScreenPart(
                RECT{rect.left + 4, rect.top + 4, rect.left + 64, rect.bottom - 4});
        };
        // The caret at the end: the start of the text is shifted out.
        const testsupport::Screenshot fitting = start(digitsRect);
        EXPECT_NE(start(singleRect).pixels, fitting.pixels);
        // At position 0 the text shows from its start.
        single->SendMessageW(UIM_EDIT_SETSEL, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return start(singleRect).pixels == fitting.pixels; }));
        dialog.Destroy();
    });
}

TEST_F(Edits, RunsSelectionsImagesAndStarsLookAsTheyShould) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* multi = dialog.Control(u"Multi");
        SetText(multi, u"Plain ");
        const Color gold{240, 192, 32, 255};
        multi->SendMessageW(UIM_EDIT_SETCOLOR, 0, reinterpret_cast<LPARAM>(&gold));
        SetText(multi, u"gold 金\n");
        IImage* smile = CBrimbleApp::Instance().ResourceMgr()->LoadImage(u"smile.png", 1);
        multi->SendMessageW(UIM_EDIT_INSERTIMAGE, reinterpret_cast<WPARAM>(u":)"),
                            reinterpret_cast<LPARAM>(smile));
        smile->Release();
        SetText(multi, u" selected");
        multi->SendMessageW(UIM_EDIT_SETSEL, 15, 23);
        SetText(dialog.Control(u"Pass"), u"hidden");
        const RECT area{kLeft + 15, kTop + 65, kLeft + 225, kTop + 235};
        ASSERT_TRUE(Shows(kLeft + 21, kTop + 71, kNormal));
        EXPECT_TRUE(MatchesGolden(SettledScreenPart(area), "edit-runs"));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
