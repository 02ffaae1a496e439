// quarrow-get's progress line, on a clock of the test's own.
#include "ProgressView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The view writes into an open_memstream buffer; m_buffer and m_size are declared before m_file so
// their initialisers run before the stream opens and cannot overwrite what it stores in them, and
// m_read marks how much a test has already taken.
class ProgressViewTest : public ::testing::Test {
protected:
    // What the view wrote since the last call.
    std::string Written() {
        // The stream updates m_buffer and m_size only on a flush, and the buffer may have moved
        // since the last call.
        std::fflush(m_file.get());
        std::string text(m_buffer, m_size);
        const std::string fresh = text.substr(m_read);
        m_read = text.size();
        return fresh;
    }

    char* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_read = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{open_memstream(&m_buffer, &m_size),
                                                           &std::fclose};
    const ProgressView::Clock::time_point m_start = ProgressView::Clock::now();

    void TearDown() override {
        // fclose finalises the buffer, which then belongs to the caller, so it is freed only after
        // the stream is closed.
        m_file.reset();
        std::free(m_buffer);
    }
};

TEST_F(ProgressViewTest, SpeedAndTimeLeftFollowTheVerifiedBytesOfTheLastSeconds) {
    ProgressView view(m_file.get(), false);
    const int64_t total = 100 * 1024 * 1024;
    view.Update(0, total, "downloading", m_start);
    EXPECT_EQ(Written(), "  0.0%  0 B / 100.0 MiB  0 B/s  downloading\n");
    // 1 MiB a second for ten seconds, then 4 MiB a second: the five-second window follows.
    for (int second = 1; second <= 10; ++second) {
        view.Update(second * 1024 * 1024, total, "downloading", m_start + second * 1s);
    }
    // 95 MiB left at 1.0 MiB/s take 95 s, shown as 1m35s; at 10 MiB, 90 s.
    EXPECT_EQ(Written(), "  5.0%  5.0 MiB / 100.0 MiB  1.0 MiB/s  ETA 1m35s  downloading\n"
                         " 10.0%  10.0 MiB / 100.0 MiB  1.0 MiB/s  ETA 1m30s  downloading\n");
    for (int second = 11; second <= 15; ++second) {
        view.Update((10 + (second - 10) * 4) * 1024 * 1024, total, "downloading",
                    m_start + second * 1s);
    }
    // 70 MiB left at 4.0 MiB/s take 17.5 s, cut down to 0m17s.
    EXPECT_EQ(Written(), " 30.0%  30.0 MiB / 100.0 MiB  4.0 MiB/s  ETA 0m17s  downloading\n");
}

TEST_F(ProgressViewTest, BytesTakenBackByARepairRestartTheMeasurement) {
    ProgressView view(m_file.get(), false);
    view.Update(0, 1000000, "", m_start);
    view.Update(500000, 1000000, "", m_start + 4s);
    Written();
    view.Update(400000, 1000000, "", m_start + 5s);
    // 400000 bytes is 390.6 KiB and 1000000 is 976.6 KiB; going backwards drops the speed to 0 B/s
    // and leaves the time left out.
    EXPECT_EQ(Written(), " 40.0%  390.6 KiB / 976.6 KiB  0 B/s\n");
}

TEST_F(ProgressViewTest, OnATerminalTheLineIsRedrawnInPlaceWithABar) {
    ProgressView view(m_file.get(), true);
    view.Update(512 * 1024, 1024 * 1024, "downloading", m_start);
    const std::string line = Written();
    // Not a terminal really, so the line fills the 80 columns assumed then, less one.
    EXPECT_EQ(line,
              "\r[##############---------------]  50.0%  512.0 KiB / 1.0 MiB  0 B/s  downloading");
    view.Finish();
    EXPECT_EQ(Written(), "\n");
    view.Finish();
    EXPECT_EQ(Written(), "");
}

} // namespace
