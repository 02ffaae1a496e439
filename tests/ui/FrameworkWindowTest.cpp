// The framework against a real X server: node trees, painting, layout, input dispatch, loops,
// and calls from other threads.

#include "FrameworkTestSupport.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/framework/WndKernel.h"

#include <X11/keysym.h>

#include <atomic>

namespace uitest {
namespace {

using namespace BrimbleUI;

using UiFramework = FrameworkTest;

// Reaches through the node's kernel to its host frame's system window id, so a test can ask the
// window server directly.
ws::WindowId HostWindowOf(CWindow& window) {
    return AsKernel(window.m_pWnd)->Host()->Window();
}

// Gives a zero rectangle if GetWindowRect fills nothing.
RECT ScreenRectOf(CWindow& window) {
    RECT rect{};
    window.GetWindowRect(&rect);
    return rect;
}

TEST_F(UiFramework, PaintsBackgroundsInsideMarginsAndKeyColourStaysTransparent) {
    // A running compositor is required before any window is made, and the key-colour check below
    // depends on it.
    ASSERT_TRUE(m_xvfb.startCompositor());
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow child;
        TestWindow key;
        TestWindow framed;
        TestWindow inner;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 300, 200}));
        root.Fill(Color{200, 30, 40, 0}); // alpha 0: opaque
        ASSERT_TRUE(child.CreateAt(&root, u"Child", RECT{10, 10, 60, 40}));
        child.Fill(Color{20, 180, 60, 255});
        ASSERT_TRUE(key.CreateAt(&root, u"Key", RECT{150, 10, 190, 40}));
        // This fill is the colour the check at (255,115) expects to see through.
        key.Fill(Color{1, 1, 1, 0});
        ASSERT_TRUE(framed.CreateAt(&root, u"Framed", RECT{10, 50, 60, 90}));
        // The RECT holds the margins as left, top, right, bottom: 5 on the left and 6 at the top.
        const RECT margins{5, 6, 5, 5};
        framed.SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
        ASSERT_TRUE(inner.CreateAt(&framed, u"Inner", RECT{0, 0, 10, 10}));
        inner.Fill(Color{0, 0, 250, 255});

        // 0xC81E28 is (200,30,40). Screen (101,101) lies just inside the root, which starts at
        // (100,100).
        EXPECT_TRUE(ScreenShows(101, 101, 0xC81E28));
        // The child covers root client 10–60, which is screen 110–160. 0x14B43C is (20,180,60).
        EXPECT_TRUE(ScreenShows(115, 115, 0x14B43C));
        // The key colour shows the desktop, as beside the window.
        EXPECT_TRUE(PumpUntil([&] { return ScreenAt(255, 115) == ScreenAt(350, 115); }));
        // The child's client area starts inside its margins.
        EXPECT_TRUE(ScreenShows(115, 156, 0x0000FA));
        // Framed starts at screen y 150, and its top margin of 6 pushes Inner down to 156. Framed
        // has no fill, so row 155 still shows the root's red.
        EXPECT_EQ(ScreenAt(115, 155), 0xC81E28u);
        // 100 for the root, plus 10 for framed, plus the left margin of 5.
        EXPECT_EQ(ScreenRectOf(inner).left, 115);
        root.Destroy();
    });
}

TEST_F(UiFramework, RangesPlaceChildrenAgainWhenTheRootIsResized) {
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow corner;
        TestWindow fixed;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{50, 50, 250, 150}));
        ASSERT_TRUE(corner.CreateAt(&root, u"Corner", RECT{0, 0, 1, 1}));
        ASSERT_TRUE(fixed.CreateAt(&root, u"Fixed", RECT{3, 4, 13, 14}));
        // The range is 20×10, anchored 5 in from the parent's bottom-right corner. With the root
        // 200×100 at (50,50), right is 250−5 = 245 and left is 225; bottom is 150−5 = 145 and top
        // is 135.
        auto* range = new CRange;
        range->SetWidth(20);
        range->SetHeight(10);
        range->AddAnchor(CRange::RightBottom, nullptr, CRange::RightBottom, -5, -5);
        corner.SendMessageW(UIM_SETRANGE, 0, reinterpret_cast<LPARAM>(static_cast<IRange*>(range)));
        // The range is destroyed right after UIM_SETRANGE, and the anchoring below still holds.
        range->Destroy();
        // WM_SIZE makes the root place its ranged children now, without waiting for a real resize.
        root.SendMessageW(WM_SIZE, 0, 0);
        EXPECT_EQ(ScreenRectOf(corner), (RECT{225, 135, 245, 145}));

        // UISWP_NOMOVE keeps (50,50) and sets the size to 300×200. The corner follows to 325–345
        // by 235–245 once the resize is pumped. Fixed has no range and keeps (53,54).
        ASSERT_EQ(root.SetWindowPos(nullptr, 0, 0, 300, 200, UISWP_NOMOVE), 1);
        EXPECT_TRUE(PumpUntil([&] { return ScreenRectOf(corner) == RECT{325, 235, 345, 245}; }));
        EXPECT_EQ(ScreenRectOf(fixed), (RECT{53, 54, 63, 64}));
        EXPECT_EQ(ScreenRectOf(root), (RECT{50, 50, 350, 250}));

        // 0x02 keeps the size and moves; the position change is announced first.
        ASSERT_EQ(fixed.SetWindowPos(nullptr, 30, 40, 999, 999, UISWP_NOSIZE), 1);
        // Client (30,40) in a root at (50,50) lands at (80,90), and the 10×10 size is kept.
        EXPECT_EQ(ScreenRectOf(fixed), (RECT{80, 90, 90, 100}));
        EXPECT_EQ(fixed.Count(WM_WINDOWPOSCHANGED), 1u);
        // -1 paints first, 1 paints last.
        const auto& order = AsKernel(root.m_pWnd)->Children();
        fixed.SetWindowPos(reinterpret_cast<IWindow*>(std::intptr_t{-1}), 0, 0, 0, 0,
                           UISWP_NOMOVE | UISWP_NOSIZE);
        EXPECT_EQ(order.front(), AsKernel(fixed.m_pWnd));
        fixed.SetWindowPos(reinterpret_cast<IWindow*>(std::intptr_t{1}), 0, 0, 0, 0,
                           UISWP_NOMOVE | UISWP_NOSIZE);
        EXPECT_EQ(order.back(), AsKernel(fixed.m_pWnd));
        root.Destroy();
    });
}

TEST_F(UiFramework, ChildrenTimersAndRepaints) {
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow child;
        TestWindow grandchild;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{10, 10, 110, 110}));
        ASSERT_TRUE(child.CreateAt(&root, u"Child", RECT{0, 0, 50, 50}));
        ASSERT_TRUE(grandchild.CreateAt(&child, u"Deep", RECT{0, 0, 5, 5}));
        // Only exact names among direct children match, and an empty name matches nothing.
        EXPECT_EQ(root.GetChild(u"Child"), child.m_pWnd);
        EXPECT_EQ(root.GetChild(u"child"), nullptr);
        EXPECT_EQ(root.GetChild(u"Deep"), nullptr);
        EXPECT_EQ(root.GetChild(u""), nullptr);
        // Creation order: WM_CREATE, WM_SIZE, WM_SHOWWINDOW.
        EXPECT_EQ(child.Count(WM_CREATE), 1u);
        EXPECT_EQ(child.Of(WM_SHOWWINDOW).at(0).wParam, 1u);

        // Timer ids count up from 1000 across the thread's nodes.
        EXPECT_EQ(child.SetTimer(5), 1000u);
        EXPECT_EQ(grandchild.SetTimer(5), 1001u);
        EXPECT_TRUE(PumpUntil([&] { return child.Count(UIM_TIMER) > 0; }));
        // UIM_TIMER carries the timer id in wParam.
        EXPECT_EQ(child.Of(UIM_TIMER).at(0).wParam, 1000u);
        child.KillTimer(1000);
        // A killed id is not reused: the next timer gets 1002, not 1000.
        EXPECT_EQ(child.SetTimer(5), 1002u);

        // A render with nothing new to show does nothing.
        EXPECT_TRUE(PumpUntil([&] { return root.UpdateWindow(255) == 0; }));
        EXPECT_EQ(root.UpdateWindow(255), 0);
        child.InvalidateRect(nullptr);
        // Invalidating a child gives the root's next render something to draw, so it returns 1.
        EXPECT_EQ(root.UpdateWindow(255), 1);
        root.Destroy();
        // Destroy clears the handle's node pointer.
        EXPECT_EQ(root.m_pWnd, nullptr);
    });
}

TEST_F(UiFramework, MouseBubblesToTheParentAndHoverFollowsThePointer) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow passive; // lets moves through
        TestWindow active;  // handles moves
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 300, 300}));
        root.Fill(Color{90, 90, 90, 255});
        ASSERT_TRUE(passive.CreateAt(&root, u"Passive", RECT{10, 10, 60, 60}));
        ASSERT_TRUE(active.CreateAt(&root, u"Active", RECT{100, 10, 150, 60}));
        // Active handles every message from WM_MOUSEMOVE to WM_LBUTTONUP, so those stop at it.
        // Passive returns nullopt, so its moves go on to the root.
        active.handler = [](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message >= WM_MOUSEMOVE && message <= WM_LBUTTONUP) {
                return 0;
            }
            return std::nullopt;
        };
        ASSERT_TRUE(ScreenShows(250, 250, 0x5A5A5A));

        input.MoveTo(115, 115);
        ASSERT_TRUE(PumpUntil([&] { return passive.Count(WM_MOUSELEAVE) == 1; }));
        EXPECT_GE(passive.Count(WM_MOUSEMOVE), 1u);
        EXPECT_GE(root.Count(WM_MOUSEMOVE), 1u);
        // The move bubbled to the root in root client coordinates: 115 − 100 = 15.
        EXPECT_EQ(LParamX(root.Of(WM_MOUSEMOVE).back().lParam), 15);

        // From the parent onto a child: the parent is not left.
        input.MoveTo(205, 115);
        ASSERT_TRUE(PumpUntil([&] { return active.Count(WM_MOUSEMOVE) > 0; }));
        EXPECT_EQ(root.Count(WM_MOUSELEAVE), 0u);
        // 205 − 100 for the root − 100 for active = 5 in active's client coordinates.
        EXPECT_EQ(LParamX(active.Of(WM_MOUSEMOVE).back().lParam), 5);

        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return active.Count(WM_LBUTTONUP) == 1; }));
        EXPECT_EQ(active.Count(WM_LBUTTONDOWN), 1u);
        // Active handled the release, so it did not bubble to the root.
        EXPECT_EQ(root.Count(WM_LBUTTONUP), 0u);

        // From the child back to the parent: the child is left.
        input.MoveTo(250, 250);
        EXPECT_TRUE(PumpUntil([&] { return active.Count(WM_MOUSELEAVE) == 1; }));
        root.Destroy();
    });
}

TEST_F(UiFramework, WindowDestroyedByItsOwnClickEndsTheLoopCleanly) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow close;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 200, 200}));
        root.Fill(Color{10, 100, 10, 255});
        ASSERT_TRUE(close.CreateAt(&root, u"Close", RECT{10, 10, 30, 30}));
        close.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_LBUTTONUP) {
                // A message still queued for a node that goes is dropped with the node.
                close.PostMessageW(0x7777, 0, 0);
                root.Destroy();
                return 0;
            }
            return std::nullopt;
        };
        ASSERT_TRUE(ScreenShows(150, 150, 0x0A640A));
        input.MoveTo(115, 115);
        input.Button(true);
        input.Button(false);
        // The loop returns 0 once the click destroys the root.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 0);
        EXPECT_EQ(root.m_pWnd, nullptr);
        EXPECT_EQ(close.Count(WM_DESTROY), 1u);
        // The message posted just before the destroy never reaches the node.
        EXPECT_EQ(close.Count(0x7777), 0u);
    });
}

TEST_F(UiFramework, CallsFromOtherThreadsRunOnTheUiThread) {
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow button;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{10, 10, 110, 110}));
        ASSERT_TRUE(button.CreateAt(&root, u"Button", RECT{0, 0, 20, 20}));
        const std::thread::id ui = std::this_thread::get_id();
        std::size_t textLength = 0;
        root.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_CLOSE) {
                textLength = static_cast<std::size_t>(
                    button.m_pWnd->DefaultProcessMessage(UIM_GETTEXTLENGTH, 0, 0));
                root.Destroy();
                return 0;
            }
            return std::nullopt;
        };
        TestWindow doomed;
        ASSERT_TRUE(doomed.CreateAt(&root, u"Doomed", RECT{30, 0, 50, 20}));
        RECT buttonOnScreen{};
        button.GetWindowRect(&buttonOnScreen);
        std::atomic<int> wasEnabled{-1};
        std::atomic<int> wasVisible{-1};
        std::atomic<bool> foundChild{false};
        std::atomic<bool> sameRect{false};
        std::atomic<int> movedFromWorker{-1};
        std::thread worker([&] {
            IWindow* node = button.m_pWnd;
            // Lookup and geometry calls from the worker return real answers; they are checked
            // against values read on the UI thread.
            foundChild = root.m_pWnd->GetChild(u"Button") == node;
            RECT rect{};
            sameRect = node->GetWindowRect(&rect) == 1 && rect == buttonOnScreen;
#ifdef NDEBUG
            // UI-thread-only: refused (debug builds stop at an assertion instead).
            movedFromWorker = node->SetWindowPos(nullptr, 5, 5, 0, 0, UISWP_NOSIZE);
#endif
            // Both calls report 1 on the worker, while the changes themselves arrive later on the
            // UI thread, as the recorded thread ids show.
            wasEnabled = node->EnableWindow(0);
            wasVisible = node->ShowWindow(0, 0);
            node->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"12.5KB/s"));
            node->InvalidateRect(nullptr);
            // Posted to the UI thread, which destroys the node when it gets there.
            doomed.m_pWnd->Destroy();
            // Posted last, so the root's close handler runs after everything the worker queued
            // before it.
            root.m_pWnd->PostMessageW(UIM_CLOSE, 0, 0);
        });
        // The loop ends when the UIM_CLOSE handler destroys the root.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 0);
        worker.join();
        EXPECT_TRUE(foundChild);
        EXPECT_TRUE(sameRect);
#ifdef NDEBUG
        EXPECT_EQ(movedFromWorker, 0);
#endif
        EXPECT_EQ(wasEnabled, 1);
        EXPECT_EQ(wasVisible, 1);
        // "12.5KB/s" has 8 characters. The length is read in the close handler, so the worker's
        // new text had already landed.
        EXPECT_EQ(textLength, 8u);
        ASSERT_EQ(button.Count(UIM_ENABLE), 1u);
        EXPECT_EQ(button.Of(UIM_ENABLE)[0].thread, ui);
        // The first WM_SHOWWINDOW came at creation; the second is the worker's hide.
        ASSERT_EQ(button.Count(WM_SHOWWINDOW), 2u);
        EXPECT_EQ(button.Of(WM_SHOWWINDOW)[1].thread, ui);
        EXPECT_EQ(button.Of(UIM_SETTEXT).at(0).thread, ui);
        ASSERT_EQ(doomed.Count(WM_DESTROY), 1u);
        EXPECT_EQ(doomed.Of(WM_DESTROY)[0].thread, ui);
        // It went before the close request that the worker posted after it: the worker's request,
        // not the end of the root, destroyed it.
        EXPECT_LT(doomed.Of(WM_DESTROY)[0].sequence, root.Of(UIM_CLOSE).at(0).sequence);
    });
}

// A translate filter that consumes the key-down for 'A' (returns 1) and lets everything else
// through.
class EatKey : public ITranslateFilter {
public:
    int PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM) override {
        return message == WM_KEYDOWN && wParam == 'A' ? 1 : 0;
    }
};

TEST_F(UiFramework, TabMovesTheFocusForwardAndFiltersSeeKeysFirst) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow first;
        TestWindow plain;
        TestWindow last;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 200, 200}));
        root.Fill(Color{0, 0, 0, 255});
        ASSERT_TRUE(first.CreateAt(&root, u"First", RECT{0, 0, 10, 10}));
        ASSERT_TRUE(plain.CreateAt(&root, u"Plain", RECT{10, 0, 20, 10}));
        ASSERT_TRUE(last.CreateAt(&root, u"Last", RECT{20, 0, 30, 10}));
        // Only first and last answer UIM_QUERYTABSTOP with 1, so Tab passes over plain.
        const auto tabStop = [](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            return message == UIM_QUERYTABSTOP ? std::optional<LRESULT>(1) : std::nullopt;
        };
        first.handler = tabStop;
        last.handler = tabStop;
        EatKey filter;
        root.AddTranslateFilter(&filter);
        ASSERT_TRUE(ScreenShows(150, 150, 0x000000));
        first.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return root.GetFocus() == first.m_pWnd; }));

        input.Tap(XK_Tab);
        EXPECT_TRUE(PumpUntil([&] { return root.GetFocus() == last.m_pWnd; }));
        EXPECT_EQ(first.Count(WM_KILLFOCUS), 1u);
        // Wraps to the first tab stop, past the plain child; Shift does not reverse.
        input.Key(XK_Shift_L, true);
        input.Tap(XK_Tab);
        input.Key(XK_Shift_L, false);
        EXPECT_TRUE(PumpUntil([&] { return root.GetFocus() == first.m_pWnd; }));
        EXPECT_EQ(plain.Count(WM_SETFOCUS), 0u);

        input.Tap(XK_a);
        // The releases that come after focus returns to first all reach it, and the a key's is the
        // last of the three awaited.
        EXPECT_TRUE(PumpUntil([&] { return first.Count(WM_KEYUP) >= 3; }));
        for (const Seen& down : first.Of(WM_KEYDOWN)) {
            // The filter swallowed the 'A' key-down, so first never sees it.
            EXPECT_NE(down.wParam, static_cast<WPARAM>('A'));
        }
        root.RemoveTranslateFilter(&filter);
        root.Destroy();
    });
}

TEST_F(UiFramework, ModalLoopDisablesItsOwnerAndReturnsTheEndResult) {
    OnNewUiThread([&] {
        TestWindow main;
        TestWindow dialog;
        ASSERT_TRUE(main.CreateAt(nullptr, u"Main", RECT{10, 10, 110, 110}));
        ASSERT_TRUE(dialog.CreateAt(nullptr, u"Dialog", RECT{40, 40, 90, 90}));
        ws::UiThread& ui = ThreadWindows::Current(false)->Ui();
        const ws::WindowId mainWindow = HostWindowOf(main);
        bool ownerEnabledDuringLoop = true;
        dialog.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_TIMER) {
                // The timer fires inside the modal loop, while the owner's host window is expected
                // to be disabled.
                ownerEnabledDuringLoop = ui.IsWindowEnabled(mainWindow);
                dialog.EndWnd(7);
                return 0;
            }
            return std::nullopt;
        };
        dialog.SetTimer(10);
        // DoModal returns the value passed to EndWnd. The owner is enabled again and the dialog
        // destroyed by the time it returns.
        EXPECT_EQ(dialog.DoModal(main.m_pWnd), 7u);
        EXPECT_FALSE(ownerEnabledDuringLoop);
        EXPECT_TRUE(ui.IsWindowEnabled(mainWindow));
        EXPECT_EQ(dialog.Count(WM_DESTROY), 1u);
        // A node with a parent runs no modal loop.
        TestWindow child;
        ASSERT_TRUE(child.CreateAt(&main, u"Child", RECT{0, 0, 5, 5}));
        // It returns 0 at once, with no loop.
        EXPECT_EQ(child.DoModal(nullptr), 0u);
        main.Destroy();
    });
}

TEST_F(UiFramework, CloseRequestsReachTheRootAndOnlyTheMainWindowEndsTheLoop) {
    OnNewUiThread([&] {
        // With no windows yet, Run returns -1 at once.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), -1);
        TestWindow main;
        TestWindow other;
        ASSERT_TRUE(main.CreateAt(nullptr, u"Main", RECT{10, 10, 110, 110}));
        ASSERT_TRUE(other.CreateAt(nullptr, u"Other", RECT{150, 10, 250, 110}));
        ws::UiThread& ui = ThreadWindows::Current(false)->Ui();
        const ws::WindowId otherWindow = HostWindowOf(other);
        bool otherGoneFirst = false;
        other.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_CLOSE) {
                other.Destroy();
                main.PostMessageW(UIM_CLOSE, 0, 0);
                return 0;
            }
            return std::nullopt;
        };
        main.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_CLOSE) {
                // Records whether other's host window was already gone when main got its close
                // request.
                otherGoneFirst = !ui.IsWindow(otherWindow);
                main.Destroy();
                return 0;
            }
            return std::nullopt;
        };
        // The system's close request does not close the window by itself.
        ws::SendMessage(otherWindow, ws::WM_CLOSE, 0, 0);
        EXPECT_TRUE(ui.IsWindow(otherWindow));
        // Other's handler destroys other and posts the close request to main, and only main's
        // destruction ends the loop, with 0.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 0);
        EXPECT_TRUE(otherGoneFirst);
        EXPECT_EQ(main.Count(UIM_CLOSE), 1u);
    });
}

TEST_F(UiFramework, PressesOutsideReachNodesThatRegisteredForThem) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow menu;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 200, 200}));
        root.Fill(Color{0, 0, 0, 255});
        ASSERT_TRUE(menu.CreateAt(&root, u"Menu", RECT{0, 0, 50, 50}));
        // Registration reports 1 on success.
        ASSERT_EQ(menu.RegisterMouseAction(), 1);
        ASSERT_TRUE(ScreenShows(150, 150, 0x000000));
        // Outside the node (here even outside every window of the program).
        input.MoveTo(400, 300);
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return menu.Count(WM_LBUTTONUP) == 1; }));
        ASSERT_EQ(menu.Count(WM_LBUTTONDOWN), 1u);
        // The press is reported in the menu's client coordinates: 400 − 100 = 300 and 300 − 100 =
        // 200.
        EXPECT_EQ(LParamX(menu.Of(WM_LBUTTONDOWN)[0].lParam), 300);
        EXPECT_EQ(LParamY(menu.Of(WM_LBUTTONDOWN)[0].lParam), 200);
        // Unregistered, it hears nothing of a press outside it; the root's own click comes
        // after whatever the press would have posted.
        menu.UnregisterMouseAction();
        input.MoveTo(180, 180);
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return root.Count(WM_LBUTTONUP) == 1; }));
        // The count is still the single press from before.
        EXPECT_EQ(menu.Count(WM_LBUTTONDOWN), 1u);
        root.Destroy();
    });
}

TEST_F(UiFramework, CaretIsDrawnInItsColourAndRemovedWhenHidden) {
    OnNewUiThread([&] {
        TestWindow root;
        TestWindow edit;
        ASSERT_TRUE(root.CreateAt(nullptr, u"Root", RECT{100, 100, 200, 200}));
        root.Fill(Color{255, 255, 255, 255});
        ASSERT_TRUE(edit.CreateAt(&root, u"Edit", RECT{20, 20, 80, 40}));
        const RECT margins{2, 2, 2, 2};
        edit.SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
        root.SetForegroundWindow();
        ASSERT_TRUE(ScreenShows(150, 150, 0xFFFFFF));
        CFrameWnd* host = AsKernel(root.m_pWnd)->Host();
        // The caret is shown only after the root's host window has become the active one.
        ASSERT_TRUE(PumpUntil([&] { return host->Ui().GetActiveWindow() == host->Window(); }));
        host->ShowCaret(AsKernel(edit.m_pWnd), 5, 3, 10, Color{200, 0, 0, 0});
        // Client (5, 3) of the edit: root (20 + 2 + 5, 20 + 2 + 3).
        EXPECT_TRUE(ScreenShows(127, 125, 0xC80000));
        // One pixel to the right is already the background, so the caret is a single column wide.
        EXPECT_EQ(ScreenAt(128, 125), 0xFFFFFFu);
        host->HideCaret();
        // Hiding the caret brings back the root's white background at the same point.
        EXPECT_TRUE(ScreenShows(127, 125, 0xFFFFFF));
        root.Destroy();
    });
}

} // namespace
} // namespace uitest
