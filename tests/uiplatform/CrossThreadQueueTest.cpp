/*
 * Tests the queue that carries posted messages and blocking sends between threads. A sender
 * Submits a SendRecord and Waits. The owning side takes records in submission order with
 * BeginNextSend and finishes them with CompleteSend, which stores the result and wakes the waiter.
 * CancelSends fails waiting senders and refuses new ones, while Close also refuses posts and hands
 * back those still unread. A deadline withdraws only a send that has not yet begun.
 */
#include "ui/platform/CrossThreadQueue.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

using namespace BrimbleUI::ws;
using namespace std::chrono_literals;

TEST(CrossThreadQueue, SendsAreServedInOrderAndReturnTheirResult) {
    CrossThreadQueue queue;
    SendRecord first;
    first.message = 1;
    SendRecord second;
    second.message = 2;
    bool firstDelivered = false;
    std::thread sender([&] {
        ASSERT_TRUE(queue.Submit(&first));
        firstDelivered = queue.Wait(&first, std::nullopt);
    });
    // Waiting until first is queued ensures second is submitted after it, which fixes the expected
    // order.
    ASSERT_TRUE(testsupport::WaitFor([&] { return queue.HasWork(); }, 5s));
    ASSERT_TRUE(queue.Submit(&second));
    SendRecord* served = queue.BeginNextSend();
    ASSERT_EQ(served, &first);
    // The last argument marks the send as delivered, and that is what the sender's Wait returns.
    queue.CompleteSend(served, 42, true);
    sender.join();
    EXPECT_TRUE(firstDelivered);
    EXPECT_EQ(first.result, 42);
    // Serving first leaves second queued.
    EXPECT_EQ(queue.BeginNextSend(), &second);
}

TEST(CrossThreadQueue, CancelFailsWaitingSendersAndRefusesLaterOnes) {
    CrossThreadQueue queue;
    SendRecord record;
    std::atomic<bool> returned{false};
    bool delivered = true;
    std::thread sender([&] {
        ASSERT_TRUE(queue.Submit(&record));
        delivered = queue.Wait(&record, std::nullopt);
        returned = true;
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return queue.HasWork(); }, 5s));
    queue.CancelSends();
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(delivered);
    // After the cancel the owner finds no send left to serve.
    EXPECT_EQ(queue.BeginNextSend(), nullptr);
    SendRecord later;
    EXPECT_FALSE(queue.Submit(&later));
    EXPECT_TRUE(queue.Post(Message{})); // posts still flow after a cancel of sends
}

TEST(CrossThreadQueue, DeadlineWithdrawsAnUnstartedSend) {
    CrossThreadQueue queue;
    SendRecord record;
    ASSERT_TRUE(queue.Submit(&record));
    // Nobody serves the record, so after 20 ms Wait gives up and withdraws it.
    EXPECT_FALSE(queue.Wait(&record, std::chrono::steady_clock::now() + 20ms));
    EXPECT_EQ(queue.BeginNextSend(), nullptr); // gone: the owner never sees a dead record
}

TEST(CrossThreadQueue, StartedSendIsWaitedForPastTheDeadline) {
    CrossThreadQueue queue;
    SendRecord record;
    ASSERT_TRUE(queue.Submit(&record));
    SendRecord* served = queue.BeginNextSend();
    // A record that has already begun cannot be withdrawn, so its sender must wait for
    // CompleteSend.
    EXPECT_FALSE(queue.Withdraw(&record));
    std::thread owner([&] { queue.CompleteSend(served, 7, true); });
    // The send has begun, so Wait blocks past the expired deadline until the other thread
    // completes it.
    EXPECT_TRUE(queue.Wait(&record, std::chrono::steady_clock::now())); // deadline already past
    owner.join();
    EXPECT_EQ(record.result, 7);
}

TEST(CrossThreadQueue, CloseHandsBackPostsAndRefusesEverything) {
    CrossThreadQueue queue;
    Message message;
    message.message = 0x7E8;
    ASSERT_TRUE(queue.Post(message));
    // Close returns the post that was never read.
    const auto left = queue.Close();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, 0x7E8u);
    EXPECT_FALSE(queue.Post(message));
    SendRecord record;
    EXPECT_FALSE(queue.Submit(&record));
}

TEST(CrossThreadQueue, ReplyWakesTheSendersQueue) {
    auto senderQueue = std::make_shared<CrossThreadQueue>();
    CrossThreadQueue target;
    SendRecord record;
    record.replyTo = senderQueue;
    ASSERT_TRUE(target.Submit(&record));
    // The wake is cleared first, so the read below can only succeed because of CompleteSend.
    senderQueue->ClearWake();
    target.CompleteSend(target.BeginNextSend(), 1, true);
    EXPECT_TRUE(target.IsDone(&record));
    uint64_t value = 0;
    // A full 8-byte read shows that the sender's wake descriptor was signalled.
    EXPECT_EQ(read(senderQueue->WakeFd(), &value, sizeof value),
              static_cast<ssize_t>(sizeof value));
}

} // namespace
