/*
 * Tests the disk helpers and hardware info against temporary folders. Free-space lookups for a
 * missing path go to the nearest existing parent. Directory creation builds parents but fails
 * where a file is in the way. MAC addresses are read from a fake network folder holding one
 * address file per adapter.
 */
#include "core/TzkDisk.h"
#include "core/TzkHardWareInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace TZK::CORE;
using namespace testsupport;

TEST(Disk, FreeSpaceOfAMissingFolderIsAskedOfItsNearestExistingParent) {
    TempDir dir;
    const TzkDiskSpaceInfo info = GetDiskFreeSpaceW((dir / "not" / "yet").string(), 1);
    // The reported drive is the temp folder, the nearest parent of "not/yet" that exists.
    EXPECT_EQ(info.strDrive, dir.path().string());
    EXPECT_GT(info.nTotalBytes, 0u);
    EXPECT_EQ(info.nUsedBytes + info.nFreeBytes, info.nTotalBytes);

    const TzkDiskSpaceInfo none = GetDiskFreeSpaceW("", 1);
    EXPECT_EQ(none.nTotalBytes, 0u);
    EXPECT_EQ(none.nFreeBytes, 0u);
}

TEST(Disk, CreateDirectoryMakesParentsAndRefusesAFileInTheWay) {
    TempDir dir;
    EXPECT_FALSE(CreateDirectoryBoost(""));
    EXPECT_TRUE(CreateDirectoryBoost((dir / "a" / "b" / "c").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(CreateDirectoryBoost((dir / "a").string()));
    WriteFile(dir / "file", "x");
    // A regular file on the path blocks creation, both beneath it and at its own name.
    EXPECT_FALSE(CreateDirectoryBoost((dir / "file" / "sub").string()));
    EXPECT_FALSE(CreateDirectoryBoost((dir / "file").string()));
}

TEST(HardWareInfo, OnlyTheAdapterAddressesAnswer) {
    TempDir net;
    WriteFile(net / "eth0" / "address", "02:42:AC:11:00:02\n");
    WriteFile(net / "eth0" / "ifindex", "2\n");
    WriteFile(net / "wlan0" / "address", "aa:bb:cc:00:11:22\n");
    WriteFile(net / "wlan0" / "ifindex", "3\n");
    TzkHardWareInfo info(net.path().string());
    EXPECT_EQ(info.GetInfo("Win32_NetWorkAdapter", "MACAddress"),
              "02:42:ac:11:00:02aa:bb:cc:00:11:22");
    EXPECT_EQ(info.GetInfo("Win32_NetWorkAdapter", "Name"), "");
    EXPECT_EQ(info.GetInfo("Win32_Processor", "MACAddress"), "");
}
