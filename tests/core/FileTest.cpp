/*
 * Tests the file wrapper on real files: positioned reads and writes and how they move the
 * position, open failures, and read-only sharing. It also tests stepwise space allocation, driven
 * by a caller-held offset and stop flag. Allocation is checked through the blocks the file system
 * reserved, with sizes in whole multiples of the allocation granularity G.
 */
#include "core/TzkFile.h"

#include "LogCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>

using TZK::CORE::TzkFileBase;
using namespace testsupport;

namespace {

// Shorthand for the allocation granularity; every allocation size below is a multiple of it.
constexpr int64_t G = TzkFileBase::kAllocationGranularity;

// Bytes the file system has actually reserved, from stat's 512-byte block count; 0 if stat fails,
// since info starts zeroed.
int64_t AllocatedBytes(const std::filesystem::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return int64_t(info.st_blocks) * 512;
}

} // namespace

TEST(File, ReadAtAndWriteAtMoveThePositionAndReadStopsAtTheEnd) {
    TempDir dir;
    TzkFileBase file;
    ASSERT_TRUE(file.NewFile((dir / "data").string()));
    EXPECT_EQ(file.WriteAt("hello world", 100, 11), 11);
    // Writing 11 bytes at offset 100 leaves the position at 111, which is also the new size.
    EXPECT_EQ(file.GetPosition(), 111);
    EXPECT_EQ(file.GetSize(), 111);
    EXPECT_TRUE(file.IsAtEnd());

    char buffer[32] = {};
    // Asking for 32 bytes from offset 106 of a 111-byte file yields only the 5 bytes up to the
    // end.
    EXPECT_EQ(file.ReadAt(buffer, 106, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.ReadAt(buffer, 500, 4), 0);
    // A read past the end gives 0, while a negative offset gives -1 as an error.
    EXPECT_EQ(file.ReadAt(buffer, -1, 4), -1);

    ASSERT_TRUE(file.SeekBegin(100));
    uint32_t nRead = 0;
    ASSERT_TRUE(file.Read(buffer, 5, &nRead));
    EXPECT_EQ(nRead, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_FALSE(file.SeekBegin(-1));
    ASSERT_TRUE(file.SeekEnd(-5));
    // SeekEnd(-5) on the 111-byte file lands on 106, so the Printf below overwrites "world" with
    // "abc!" and a zero byte, as the final check expects.
    EXPECT_EQ(file.GetCachedPosition(), 106);
    ASSERT_TRUE(file.Printf("%s!", "abc"));
    file.Close(true);
    EXPECT_EQ(ReadFile(dir / "data").substr(100), std::string("hello abc!\0", 11));
}

TEST(File, OpenFailsForAMissingFileAndReadOnlySharingGivesReadAccess) {
    TempDir dir;
    TzkFileBase file;
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.Open((dir / "absent").string()));
    EXPECT_EQ(errno, ENOENT) << "the caller still finds why";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "standard output is the host's";
    const std::vector<std::string> lines = log.Finish();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "TzkFile_Win32::OpenFile()! OpenFile file failed, error code:2"),
              lines.end());
    EXPECT_FALSE(file.IsOpen());
    // With no file open, ReadAt returns -1 without touching the null buffer.
    EXPECT_EQ(file.ReadAt(nullptr, 0, 1), -1);

    WriteFile(dir / "ro", "abc");
    ASSERT_TRUE(file.OpenShared((dir / "ro").string(), TZK::CORE::TZK_FILE_SHARE_READ));
    EXPECT_FALSE(file.IsWritable());
    EXPECT_EQ(file.WriteAt("x", 0, 1), -1);
    EXPECT_EQ(file.GetSize(), 3);
}

TEST(File, AllocationInStepsKeepsExistingBytes) {
    TempDir dir;
    const auto path = dir / "big";
    TzkFileBase file;
    ASSERT_TRUE(file.NewFile(path.string()));
    ASSERT_EQ(file.WriteAt("head", 0, 4), 4);

    std::atomic<bool> bStop{false};
    int64_t nOffset = 0;
    int nCalls = 0;
    while (nOffset < 5 * G) {
        // Each call allocates up to 2G more of the 5G target and advances nOffset. The size is 5G
        // after the first call, and three calls cover 0..2G, 2G..4G and 4G..5G.
        ASSERT_TRUE(file.AllocationSpace(&bStop, 5 * G, &nOffset, 2 * G, 0));
        ++nCalls;
        // IsAllocating stays true until the offset reaches the target.
        EXPECT_EQ(file.IsAllocating(), nOffset < 5 * G);
        if (nCalls == 1) {
            EXPECT_EQ(nOffset, 2 * G);
            EXPECT_EQ(file.GetSize(), 5 * G);
            // Written while allocation is under way, ahead of the allocated part.
            ASSERT_EQ(file.WriteAt("tail", 4 * G + 10, 4), 4);
        }
    }
    EXPECT_EQ(nCalls, 3);
    EXPECT_EQ(nOffset, 5 * G);
    EXPECT_GE(AllocatedBytes(path), 5 * G);
    char buffer[4];
    ASSERT_EQ(file.ReadAt(buffer, 0, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "head");
    ASSERT_EQ(file.ReadAt(buffer, 4 * G + 10, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    EXPECT_EQ(file.GetSize(), 5 * G);
}

TEST(File, AllocationStopsAtTheStopFlagAndRefusesBadCalls) {
    TempDir dir;
    TzkFileBase file;
    int64_t nOffset = 0;
    // Fails with no open file, and again below with a negative offset.
    EXPECT_FALSE(file.AllocationSpace(nullptr, G, &nOffset, G, 0));
    ASSERT_TRUE(file.NewFile((dir / "f").string()));
    nOffset = -1;
    EXPECT_FALSE(file.AllocationSpace(nullptr, G, &nOffset, G, 0));

    std::atomic<bool> bStop{true};
    nOffset = 0;
    // With the stop flag already set, the call returns true without moving the offset, leaving the
    // allocation marked unfinished.
    ASSERT_TRUE(file.AllocationSpace(&bStop, 3 * G, &nOffset, 3 * G, 0));
    EXPECT_EQ(nOffset, 0);
    EXPECT_TRUE(file.IsAllocating());
}
