/*
 * Runs real commands to check that RunAndWait returns the child's exit status, or -1 when nothing
 * could be run. It also checks that StartDetachedProcess starts the child in the given folder and
 * returns false when the program or the folder is missing.
 */
#include "platform/ChildProcess.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;
using namespace std::chrono_literals;

TEST(ChildProcess, RunAndWaitGivesExitStatusOrFailure) {
    EXPECT_EQ(platform::RunAndWait({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(platform::RunAndWait({"true"}), 0);
    // -1 covers both a program that cannot be executed and an empty argument list.
    EXPECT_EQ(platform::RunAndWait({"/nonexistent/program"}), -1);
    EXPECT_EQ(platform::RunAndWait({}), -1);
}

TEST(ChildProcess, DetachedProcessRunsInItsFolderAndReportsExecFailure) {
    TempDir dir;
    ASSERT_TRUE(platform::StartDetachedProcess({"sh", "-c", "pwd > where.txt"}, dir.path().string()));
    // The detached child is not waited for, so the test polls for up to five seconds until
    // where.txt exists and is non-empty before reading it.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir / "where.txt") &&
                                     !ReadFile(dir / "where.txt").empty(); },
                        5s));
    EXPECT_EQ(ReadFile(dir / "where.txt"), dir.path().string() + "\n");

    EXPECT_FALSE(platform::StartDetachedProcess({"/nonexistent/program"}));
    // A working folder that does not exist makes the start fail as well.
    EXPECT_FALSE(platform::StartDetachedProcess({"true"}, (dir / "missing").string()));
}
