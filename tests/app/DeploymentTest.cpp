// QuarrowEx's start: the carried files written into the private deployment folder, the single
// instance mark taken before anything is written, the refusal of a folder that is not the
// user's own, and the crash dump.

#include "QuarrowExRig.h"

#include "WaitFor.h"

#include <csignal>

#include <sys/stat.h>

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Deployment : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped rather than failed when no X server could be started.
        if (!m_xvfb.running()) {
            GTEST_SKIP() << "no X server: " << m_xvfb.error();
        }
    }

    // A run whose engine finds no configuration service: the window comes up and says so.
    std::unique_ptr<testsupport::ChildProcess> StartWithoutService() {
        // Nothing answers at this address, so the engine's configuration fetch fails and the
        // window reaches its failure state without any server.
        testsupport::WriteFile(m_dir / "ClientConfig.xml",
                               "<?xml version=\"1.0\" ?>\n<Config>\n"
                               "<list name=\"Server\" value=\"http://127.0.0.1:9/Config.zip\"/>\n"
                               "</Config>\n");
        return m_rig.Start({"--client-config", (m_dir / "ClientConfig.xml").string()});
    }

    static bool Running(testsupport::ChildProcess& process) { return process.running(); }

    testsupport::XvfbServer m_xvfb;
    testsupport::TempDir m_dir{"quarrowex-deploy"};
    QuarrowExRig m_rig{m_xvfb.display()};
};

// lstat reports the entry itself, so a symlink is not followed. Missing entries give 0, which
// never matches an expected mode.
mode_t Mode(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// stat follows links. A file replaced by another gets a new inode, while one rewritten in place
// keeps it. Missing files give 0.
ino_t Inode(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(Deployment, FreshFolderHoldsEveryCarriedFileByteForByteWithItsMode) {
    auto program = StartWithoutService();
    // The first trace line means the window is up, so by then the deployment folder has been
    // written.
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& line) { return !line.empty(); }, 20s,
                                   "its first state"));
    const fs::path carried = (QuarrowExRig::BinDir() / ".." / "app" / "launcher" / "carried");
    const fs::path source = fs::path(std::getenv("QUARROW_SOURCE_DIR"));
    const struct {
        const char* name;
        fs::path original;
        mode_t mode;
    } kFiles[] = {
        {"tipsconfig.ini", source / "app" / "resources" / "tipsconfig.ini", 0644},
        {"skin.dat", QuarrowExRig::BinDir() / "skin.dat", 0644},
        {"ClientConfig.xml", QuarrowExRig::BinDir() / ".." / "app" / "ClientConfig.xml", 0644},
        {"info.brimble", QuarrowExRig::BinDir() / ".." / "app" / "info.brimble", 0644},
        {"libBrimbleUI.so", carried / "libBrimbleUI.so", 0755},
        {"libCorvane.so", carried / "libCorvane.so", 0755},
        {"libPollwick.so", carried / "libPollwick.so", 0755},
        {"BrimbleRes", carried / "BrimbleRes", 0755},
        {"libQuarrowExApp.so", carried / "libQuarrowExApp.so", 0755},
    };
    // Both the parent folder and the deployment folder are owner-only, 0700.
    EXPECT_EQ(Mode(m_rig.tmp() / "P2P.tmp"), 0700u);
    EXPECT_EQ(Mode(m_rig.DeployFolder()), 0700u);
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const fs::path deployed = m_rig.DeployFolder() / file.name;
        EXPECT_EQ(Mode(deployed), file.mode);
        // Whole contents are compared, so a cut or stale copy fails even when its mode is right.
        EXPECT_TRUE(testsupport::ReadFile(deployed) == testsupport::ReadFile(file.original));
    }
    // Nothing but the carried files, the engine's log folder and the crash-free run's files.
    for (const auto& entry : fs::directory_iterator(m_rig.DeployFolder())) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "a temporary file was left: " << entry.path();
    }
    program->signal(SIGTERM);
}

TEST_F(Deployment, SecondInstanceIsRefusedLeavesTheFirstUntouchedAndBringsItsWindowBack) {
    auto first = StartWithoutService();
    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& line) { return Shows(line, "status", "初始化失败"); }, 20s,
        "the first instance's window"));
    // Out of sight: with neither a tray nor a window manager a minimised window is nowhere.
    ASSERT_TRUE(m_rig.ClickUntil(
        "Close", [](const TraceLine& l) { return Shows(l, "window", "minimised"); },
        "the window minimised"));
    // Inode and write time are recorded while the first instance runs, to show afterwards that the
    // second start changed neither.
    const ino_t engine = Inode(m_rig.DeployFolder() / "libCorvane.so");
    const auto written = fs::last_write_time(m_rig.DeployFolder() / "libQuarrowExApp.so");

    auto second = StartWithoutService();
    const std::optional<int> status = second->wait(20s);
    ASSERT_TRUE(status.has_value());
    // The second start ends by itself with status 3, after its dialog.
    EXPECT_EQ(*status, 3);
    EXPECT_NE(m_rig.Dialogs().find("--text=已经有一个同类下载器正在运行"), std::string::npos)
        << m_rig.Dialogs();
    // The second start wrote nothing: the running instance's libraries are the same files.
    EXPECT_EQ(Inode(m_rig.DeployFolder() / "libCorvane.so"), engine);
    EXPECT_EQ(fs::last_write_time(m_rig.DeployFolder() / "libQuarrowExApp.so"), written);
    EXPECT_TRUE(Running(*first));
    // The refused second start brings the first instance's minimised window back.
    EXPECT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "window", "shown"); },
                                   20s, "the first instance's window back"));
    first->signal(SIGTERM);
}

TEST_F(Deployment, FolderThatIsNotAPrivateFolderOfTheUserIsRefused) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> plant;
    } kCases[] = {
        {"a file in its place", [](const fs::path& p) { testsupport::WriteFile(p, "x"); }},
        {"a symlink",
         [this](const fs::path& p) {
             fs::create_directories(m_dir / "elsewhere");
             fs::create_symlink(m_dir / "elsewhere", p);
         }},
    };
    for (const auto& planted : kCases) {
        SCOPED_TRACE(planted.what);
        // The parent is recreated owner-only for each case, so only the planted entry differs
        // between runs.
        fs::remove_all(m_rig.tmp() / "P2P.tmp");
        fs::create_directories(m_rig.tmp() / "P2P.tmp");
        fs::permissions(m_rig.tmp() / "P2P.tmp", fs::perms::owner_all);
        // A file or a symlink now stands where the deployment folder belongs.
        planted.plant(m_rig.DeployFolder());
        auto program = StartWithoutService();
        const std::optional<int> status = program->wait(20s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 1);
        EXPECT_NE(m_rig.Dialogs().find("--text=程序无法加载必要的资源,请尝试重新启动"),
                  std::string::npos)
            << m_rig.Dialogs();
        // For the symlink case, nothing was written through the link into its target.
        EXPECT_FALSE(fs::exists(m_dir / "elsewhere" / "libCorvane.so"));
    }
}

TEST_F(Deployment, CrashWritesADumpNamedWithTheProcessIntoThePrivateFolder) {
    auto program = StartWithoutService();
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& line) { return line.count("status") != 0; },
                                   20s, "a state"));
    // Sent from outside. The program's handler writes the dump, and the run ends with status 128
    // plus the signal number.
    program->signal(SIGSEGV);
    const std::optional<int> status = program->wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + SIGSEGV);
    // A dump is named "dump…-<pid>.dmp"; for pid 4242 the suffix is "-4242.dmp". The size check
    // requires something before the suffix.
    const std::string suffix = "-" + std::to_string(program->pid()) + ".dmp";
    fs::path dump;
    for (const auto& entry : fs::directory_iterator(m_rig.DeployFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("dump", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            dump = entry.path();
        }
    }
    ASSERT_FALSE(dump.empty()) << "no dump in " << m_rig.DeployFolder();
    // The dump is readable and writable by its owner only.
    EXPECT_EQ(Mode(dump), 0600u);
    const std::string text = testsupport::ReadFile(dump);
    // A text dump names the signal and includes the process's memory map.
    EXPECT_NE(text.find("signal 11"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("memory map:"), std::string::npos);
}

} // namespace
} // namespace apptest
