/*
 * Checks on a temporary tree that EnsurePrivateFolder creates a folder with mode 0700 or narrows
 * an existing one to it, and that it refuses a symlink to a folder and a plain file. It also
 * checks that TempFolder and PrivateTempFolder follow TMPDIR and fall back to /tmp.
 */
#include "platform/PrivateFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

TEST(PrivateFolder, CreatesOwnerOnlyFolderAndTightensLooseOne) {
    TempDir root;
    const std::string fresh = (root / "fresh").string();
    ASSERT_TRUE(platform::EnsurePrivateFolder(fresh));
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // Only the permission bits are compared, since st_mode also carries the file type.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string loose = (root / "loose").string();
    fs::create_directory(loose);
    // chmod sets 0777 explicitly because the mode create_directory gives depends on the umask.
    chmod(loose.c_str(), 0777);
    ASSERT_TRUE(platform::EnsurePrivateFolder(loose));
    ASSERT_EQ(stat(loose.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PrivateFolder, RefusesSymlinkAndPlainFile) {
    TempDir root;
    fs::create_directory(root / "target");
    fs::create_directory_symlink(root / "target", root / "link");
    // The link points at a real folder and is still refused.
    EXPECT_FALSE(platform::EnsurePrivateFolder((root / "link").string()));
    WriteFile(root / "file", "x");
    EXPECT_FALSE(platform::EnsurePrivateFolder((root / "file").string()));
}

TEST(PrivateFolder, TempFolderFollowsTmpdir) {
    TempDir root;
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    // The trailing slash is given so that TempFolder's result must come back without it.
    setenv("TMPDIR", (root.path().string() + "/").c_str(), 1);
    EXPECT_EQ(platform::TempFolder(), root.path().string());
    EXPECT_EQ(platform::PrivateTempFolder("P2P.tmp"), root.path().string() + "/P2P.tmp");
    unsetenv("TMPDIR");
    // With TMPDIR unset the fallback is /tmp; the old value is restored only if one was set.
    EXPECT_EQ(platform::TempFolder(), "/tmp");
    if (saved) {
        setenv("TMPDIR", previous.c_str(), 1);
    }
}
