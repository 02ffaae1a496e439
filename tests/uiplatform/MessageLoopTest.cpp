// The UI thread's queue on a real display: cross-thread sends served by nested loops, cancelled
// sends, timers, and messages that can no longer be delivered.

#include "UiTestSupport.h"

#include "WaitFor.h"

#include <algorithm>

namespace uitest {
namespace {

// Private message numbers. kEnterNested starts a nested pump inside the handler, kQuery is
// answered with twice its wParam in the first test, and kLeaveNested lets the nested pump end.
constexpr uint32_t kEnterNested = WM_USER + 1;
constexpr uint32_t kQuery = WM_USER + 2;
constexpr uint32_t kLeaveNested = WM_USER + 3;

using MessageLoop = UiTest;

// The popup is never shown; the tests need only a window whose procedure receives sends, posts and
// timers.
WindowId MakeWindow(UiThread& ui, IWindowProc& proc) {
    WindowOptions options;
    options.rect = RECT{0, 0, 10, 10};
    options.kind = WindowKind::Popup;
    return ui.CreateWindow(options, &proc);
}

TEST_F(MessageLoop, CrossThreadSendIsServedInsideANestedLoop) {
    RecordingProc proc(*m_ui);
    // Atomic because the sender thread polls it while this thread writes it.
    std::atomic<bool> nested{false};
    bool leave = false;
    bool nestedWhenQueried = false;
    proc.handler = [&](WindowId, uint32_t message, WPARAM wParam,
                       LPARAM) -> std::optional<LRESULT> {
        switch (message) {
        case kEnterNested:
            nested = true;
            // The handler pumps inside itself until kLeaveNested sets leave. The sender's kQuery
            // must be served by this inner PumpUntil, or the sender would stay blocked and never
            // post kLeaveNested.
            EXPECT_TRUE(PumpUntil([&] { return leave; }));
            nested = false;
            return 0;
        case kQuery:
            nestedWhenQueried = nested;
            // With wParam 21 the reply is 42.
            return static_cast<LRESULT>(wParam) * 2;
        case kLeaveNested:
            leave = true;
            return 0;
        default:
            return std::nullopt;
        }
    };
    const WindowId window = MakeWindow(*m_ui, proc);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(PostMessage(window, kEnterNested, 0, 0));

    LRESULT result = 0;
    bool delivered = false;
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        // Waits until the nested loop is running, so that the query arrives during it.
        testsupport::WaitFor([&] { return nested.load(); }, 5s);
        result = SendMessage(window, kQuery, 21, 0, &delivered);
        // kLeaveNested is posted only after the reply. The outer PumpUntil also waits for nested
        // to become false, which shows that the handler has returned.
        PostMessage(window, kLeaveNested, 0, 0);
        senderDone = true;
    });
    const bool finished = PumpUntil([&] { return senderDone && !nested; });
    sender.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(nestedWhenQueried);
}

TEST_F(MessageLoop, SendsFromTheWindowsOwnThreadAreDirectCalls) {
    RecordingProc proc(*m_ui);
    proc.handler = [](WindowId, uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == kQuery ? std::optional<LRESULT>(7) : std::nullopt;
    };
    const WindowId window = MakeWindow(*m_ui, proc);
    bool delivered = false;
    // On the window's own thread the procedure is called directly and answers 7 without any
    // pumping.
    EXPECT_EQ(SendMessage(window, kQuery, 0, 0, &delivered), 7);
    EXPECT_TRUE(delivered);
}

TEST_F(MessageLoop, UiThreadsSendingToEachOtherDoNotDeadlock) {
    PumpThread other(m_xvfb.display());
    ASSERT_TRUE(other.Ready());
    RecordingProc proc(*m_ui);
    proc.handler = [](WindowId, uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == kQuery ? std::optional<LRESULT>(5) : std::nullopt;
    };
    const WindowId window = MakeWindow(*m_ui, proc);
    // We wait for the other thread, which meanwhile sends back to us.
    const LRESULT result = other.Run([window](UiThread&) {
        bool delivered = false;
        const LRESULT inner = SendMessage(window, kQuery, 0, 0, &delivered);
        return delivered ? inner + 1 : -1;
    });
    EXPECT_EQ(result, 6);
}

TEST_F(MessageLoop, CancelledSendsReturnWithoutAResult) {
    RecordingProc proc(*m_ui);
    const WindowId window = MakeWindow(*m_ui, proc);
    std::atomic<bool> sending{false};
    // Both start at values the cancelled send must overwrite, so the checks show it wrote false
    // and 0.
    bool delivered = true;
    LRESULT result = -1;
    std::thread sender([&] {
        sending = true;
        result = SendMessage(window, kQuery, 0, 0, &delivered); // we are not pumping
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return sending.load(); }, 5s));
    // Releases the send blocked in the sender thread. Afterwards, sends from other threads fail
    // straight away, while posts are still queued.
    m_ui->CancelPendingSends();
    sender.join();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(result, 0);
    // Later sends from other threads fail at once; posts still arrive.
    std::thread later([&] { result = SendMessage(window, kQuery, 0, 0, &delivered); });
    later.join();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(PostMessage(window, kLeaveNested, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(kLeaveNested).empty(); }));
    // Neither the cancelled send nor the later one ever reached the procedure.
    EXPECT_TRUE(proc.Of(kQuery).empty());
}

TEST_F(MessageLoop, SendsEndWhenTheUiThreadEndsOrTheTimeoutPasses) {
    RecordingProc proc(*m_ui);
    const WindowId window = MakeWindow(*m_ui, proc);
    bool delivered = true;
    const auto start = std::chrono::steady_clock::now();
    // A 50 ms timeout on a thread that nobody pumps for; the 5 s bound shows that the timeout
    // ended the send.
    std::thread timed([&] { SendMessage(window, kQuery, 0, 0, &delivered, 50); });
    timed.join();
    EXPECT_FALSE(delivered);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    std::atomic<bool> sending{false};
    bool lateDelivered = true;
    std::thread sender([&] {
        sending = true;
        SendMessage(window, kQuery, 0, 0, &lateDelivered);
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return sending.load(); }, 5s));
    // Destroying the UiThread while a send is waiting must release the sender with delivered
    // false.
    m_ui.reset();
    sender.join();
    EXPECT_FALSE(lateDelivered);
    EXPECT_TRUE(proc.Of(kQuery).empty());
}

TEST_F(MessageLoop, TimersFireEarliestFirstAndKilledOnesStaySilent) {
    RecordingProc proc(*m_ui);
    const WindowId window = MakeWindow(*m_ui, proc);
    // The ids equal the periods, so each WM_TIMER's wParam names its period. Setting them out of
    // order (30, 10, 20) checks that ticks follow due time, not setting order.
    ASSERT_TRUE(m_ui->SetTimer(window, 30, 30));
    ASSERT_TRUE(m_ui->SetTimer(window, 10, 10));
    ASSERT_TRUE(m_ui->SetTimer(window, 20, 20));
    ASSERT_TRUE(PumpUntil([&] { return proc.Of(WM_TIMER).size() >= 3; }));
    // Three ticks could all come from timer 10, so pumping continues until a tick from timer 30 is
    // the latest one recorded.
    ASSERT_TRUE(PumpUntil([&] { return proc.Of(WM_TIMER).back().wParam == 30; }));
    std::vector<WPARAM> firstTicks; // each timer's first tick, in the order they came
    for (const auto& r : proc.Of(WM_TIMER)) {
        if (std::find(firstTicks.begin(), firstTicks.end(), r.wParam) == firstTicks.end()) {
            firstTicks.push_back(r.wParam);
        }
    }
    EXPECT_EQ(firstTicks, (std::vector<WPARAM>{10, 20, 30}));
    for (uintptr_t id : {10, 20, 30}) {
        EXPECT_TRUE(m_ui->KillTimer(window, id));
    }
    // A second kill of the same id fails.
    EXPECT_FALSE(m_ui->KillTimer(window, 10));

    // A tick already waiting in the queue goes with its timer.
    ASSERT_TRUE(m_ui->SetTimer(window, 40, 1));
    Message message;
    ASSERT_TRUE(PumpUntil(
        [&] { return m_ui->PeekMessage(message, false) && message.message == WM_TIMER; }));
    EXPECT_TRUE(m_ui->KillTimer(window, 40));
    // Killing timer 40 also removes its tick from the queue.
    EXPECT_FALSE(m_ui->PeekMessage(message, false) && message.message == WM_TIMER);
}

TEST_F(MessageLoop, QuitStaysQueuedUntilTakenAndComesAfterPostedMessages) {
    RecordingProc proc(*m_ui);
    const WindowId window = MakeWindow(*m_ui, proc);
    // The quit is posted before kQuery, yet kQuery comes out first. The quit survives a peek
    // without removal. GetMessage then returns false with exit code 3, and the queue is empty
    // afterwards.
    m_ui->PostQuitMessage(3);
    ASSERT_TRUE(PostMessage(window, kQuery, 0, 0));
    Message message;
    ASSERT_TRUE(m_ui->PeekMessage(message, true));
    EXPECT_EQ(message.message, kQuery);
    ASSERT_TRUE(m_ui->PeekMessage(message, false));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_FALSE(m_ui->GetMessage(message));
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(m_ui->PeekMessage(message, true));
}

TEST_F(MessageLoop, PostsToADestroyedWindowGoToTheDiscardHandler) {
    RecordingProc proc(*m_ui);
    std::vector<Message> discarded;
    m_ui->SetDiscardHandler([&](const Message& m) { discarded.push_back(m); });
    const WindowId window = MakeWindow(*m_ui, proc);
    int payload = 0;
    // The lParam carries a pointer, so the test can check that the discarded message is the one it
    // posted.
    ASSERT_TRUE(PostMessage(window, kQuery, 0, reinterpret_cast<LPARAM>(&payload)));
    ASSERT_TRUE(m_ui->DestroyWindow(window));
    // Destroying the window sends WM_DESTROY and then WM_NCDESTROY, and the queued kQuery goes to
    // the discard handler rather than the procedure.
    EXPECT_EQ(proc.Sequence({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<uint32_t>{WM_DESTROY, WM_NCDESTROY}));
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].lParam, reinterpret_cast<LPARAM>(&payload));
    // Once the window is gone, a post fails, a send returns 0 undelivered, and a second destroy
    // fails.
    EXPECT_FALSE(PostMessage(window, kQuery, 0, 0));
    bool delivered = true;
    EXPECT_EQ(SendMessage(window, kQuery, 0, 0, &delivered), 0);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(m_ui->DestroyWindow(window));
    EXPECT_TRUE(proc.Of(kQuery).empty());
}

} // namespace
} // namespace uitest
