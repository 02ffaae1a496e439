/*
 * Tests the engine log through LogCapture: WriteLog entries are queued and a background writer
 * puts them in a time-stamped file. Empty and null formats are dropped, long entries are cut, and
 * expanded arguments are not read again as formats. Also covered: order under bursts and
 * concurrent writers, writes made while closed, reopening, and a full queue whose overflow is
 * counted and then reported by the writer.
 */
#include "core/TzkLog.h"
#include "core/TzkLogQueue.h"

#include "LogCapture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

using namespace TZK::CORE;

TEST(Log, EntriesAreCutAndNeverFormattedTwice) {
    LogCapture capture;
    // Both the empty text and the null format produce no entry, so only three lines reach the
    // file.
    WriteLog("%s", "");
    WriteLog(nullptr);
    WriteLog("%s", std::string(5000, 'x').c_str());
    WriteLog("%s , url=%s", "TZK::CORE::Test", "http://m/a%20b%s%d?q=%25");
    WriteLog("%s , count=%d", "TZK::CORE::Test", 7);

    const auto lines = capture.Finish();
    ASSERT_EQ(lines.size(), 3u);
    // The 5000-character entry is cut to 1017 characters of text after the stamp.
    EXPECT_EQ(lines[0], std::string(1017, 'x'));
    // Percent signs inside an argument reach the file unchanged.
    EXPECT_EQ(lines[1], "TZK::CORE::Test , url=http://m/a%20b%s%d?q=%25");
    EXPECT_EQ(lines[2], "TZK::CORE::Test , count=7");
    // The file is named Log[date_time].txt directly inside the capture folder.
    EXPECT_TRUE(std::regex_search(capture.FilePath(),
                                  std::regex(R"(/Log\[\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\]\.txt$)")))
        << capture.FilePath();
}

TEST(Log, BurstReachesTheFileInOrder) {
    LogCapture capture;
    for (int i = 0; i < 2500; ++i) {
        WriteLog("line %d", i);
    }
    const auto lines = capture.Finish();
    ASSERT_EQ(lines.size(), 2500u);
    for (int i = 0; i < 2500; ++i) {
        ASSERT_EQ(lines[size_t(i)], "line " + std::to_string(i));
    }
}

TEST(Log, FolderIsCreatedWithParents) {
    LogCapture capture("a/b/c");
    WriteLog("hello");
    // The writer creates the nested folders on its first pass; wait until the file has text.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !capture.CurrentText().empty(); },
                                     std::chrono::seconds(10)));
    EXPECT_EQ(std::filesystem::path(TzkLog::Instance()->GetFilePath()).parent_path(),
              capture.Folder());
}

TEST(Log, LinesWrittenJustBeforeDestroyReachTheFile) {
    LogCapture capture;
    WriteLog("first");
    ASSERT_TRUE(testsupport::WaitFor([&] { return !capture.CurrentText().empty(); },
                                     std::chrono::seconds(10)));
    WriteLog("last words");
    const auto lines = capture.Finish();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "last words");
}

TEST(Log, ClosedLogIgnoresWritesAndOpensAgain) {
    {
        LogCapture capture;
        WriteLog("run one");
        EXPECT_EQ(capture.Finish(), std::vector<std::string>{"run one"});
    }
    // Written after the first log closed and before the second opened, so it must appear in
    // neither file.
    WriteLog("while closed");
    LogCapture capture;
    WriteLog("run two");
    EXPECT_EQ(capture.Finish(), std::vector<std::string>{"run two"});
}

TEST(Log, WriterFarBehindDropsTheNewestAndSaysSo) {
    testsupport::TempDir dir;
    // The writer is not started yet, so every entry stays in the queue.
    SetLogDirectory(dir.path().string());
    const int total = int(TzkLogQueue::kSlotCount) + 100;
    for (int i = 0; i < total; ++i) {
        WriteLog("entry %d", i);
    }
    // The queue holds kSlotCount entries; the 100 past that are dropped and counted.
    EXPECT_EQ(TzkLog::Instance()->GetDroppedCount(), 100u);
    StartLogWriter();
    const std::string path = [] {
        std::string file;
        testsupport::WaitFor([&] { return !(file = TzkLog::Instance()->GetFilePath()).empty(); },
                             std::chrono::seconds(10));
        return file;
    }();
    DestroyLog();
    const auto lines = LogCapture::Messages(testsupport::ReadFile(path));
    // Every queued entry, plus one line from the writer reporting how many were dropped.
    ASSERT_EQ(lines.size(), TzkLogQueue::kSlotCount + 1);
    EXPECT_EQ(lines.front(), "entry 0");
    EXPECT_EQ(lines[TzkLogQueue::kSlotCount - 1],
              "entry " + std::to_string(TzkLogQueue::kSlotCount - 1));
    EXPECT_EQ(lines.back(), "TZK::CORE::TzkLogWriter::Run , log queue full, 100 lines dropped");
}

TEST(Log, ConcurrentWritersLoseNothing) {
    LogCapture capture;
    std::vector<std::thread> writers;
    writers.reserve(4);
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                WriteLog("writer %d line %d", t, i);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    const auto lines = capture.Finish();
    ASSERT_EQ(lines.size(), 1200u);
    // Each writer's lines keep their order.
    int next[4] = {};
    for (const auto& line : lines) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(sscanf(line.c_str(), "writer %d line %d", &t, &i), 2) << line;
        // next[t] is writer t's expected line index; lines of different writers may interleave.
        ASSERT_EQ(i, next[t]++);
    }
}
