// The player's whole way through QuarrowEx with the real engine against nginx: version, folder,
// Begin, Pause and Resume, the check, Install starting the verified setup program, and the end
// of the program; the failures the window reports; the window without and with a tray.

#include "QuarrowExRig.h"

#include "WaitFor.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>

#include <sys/mount.h>

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bound for each step's wait; the check-failure case allows 60 s for repeated fetches.
constexpr auto kStep = 30s;

// The texts of the language file the program carries.
const std::string kPressStart = "请点击开始按钮进行下载";
const std::string kPaused = "下载已暂停";
const std::string kFinished = "下载完成!等待安装";
const std::string kInitFail = "初始化失败";
const std::string kNoSpace = "磁盘空间不足";
const std::string kCreateFail = "创建文件失败";
const std::string kDownloadFail = "下载失败,请检查网络";

class PlayerFlow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_xvfb.running()) {
            GTEST_SKIP() << "no X server: " << m_xvfb.error();
        }
    }

    testsupport::XvfbServer m_xvfb{testsupport::XvfbServer::Options{1280, 1024, true}};
    QuarrowExRig m_rig{m_xvfb.display()};
};

bool Status(const TraceLine& line, const std::string& text) {
    return Shows(line, "status", text);
}

// Progress statuses begin with the localised label and a colon, as FormatProgress builds them;
// rfind at position 0 is a prefix test.
bool Downloading(const TraceLine& line) {
    const auto status = line.find("status");
    return status != line.end() && status->second.rfind("下载进度:", 0) == 0;
}

TEST_F(PlayerFlow, FromStartToTheSetupProgramWithPauseAndResume) {
    // An 8 MiB package at 512 KiB/s over one connection takes 16 s, which leaves room for the
    // pause.
    PackageSite site(8 * 1024 * 1024, "512k", /*oneWorker=*/true);
    const fs::path folder = m_rig.home() / "Games";
    fs::create_directories(folder);
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});

    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) { return Status(l, kPressStart) && Shows(l, "version", "1.0"); },
        kStep, "the version and the Start prompt"));
    // LastTrace is the most recent window state; before the download the shared button reads
    // Begin.
    EXPECT_EQ(m_rig.LastTrace()["button"], "Begin");
    m_rig.Screenshot("1-ready");

    // Answers the next folder dialog with this folder, and the Browse click below opens that
    // dialog. The program appends the game's subfolder, as the expected path shows.
    m_rig.AnswerFolder(folder);
    ASSERT_TRUE(m_rig.ClickUntil(
        "Browse",
        [&](const TraceLine& l) { return Shows(l, "path", (folder / "Ashmoor").string()); },
        "the chosen folder"));
    // The dialog was asked for with --directory: a folder chooser, not a file chooser.
    EXPECT_NE(m_rig.Dialogs().find("--directory"), std::string::npos);
    m_rig.Screenshot("2-folder-chosen");

    // Retried clicks on the spot Begin shares with Pause and Install stop as soon as one is
    // taken: a second one would press the button that took Begin's place. One worker on the slowed
    // mirror needs 16 s for the package (the limit is per connection, so four would need 4 s, and
    // a loaded machine could click later than that), so the pause lands well before the end.
    ASSERT_TRUE(m_rig.ClickUntil(
        "Begin", [](const TraceLine& l) { return !Shows(l, "button", "Begin"); }, "Begin taken"));
    // While downloading, Browse is disabled, so the folder cannot change under a running download.
    EXPECT_EQ(m_rig.LastTrace()["browse"], "disabled");
    m_rig.Screenshot("3-started");
    ASSERT_TRUE(m_rig.ClickUntil(
        "Pause",
        [](const TraceLine& l) { return Status(l, kPaused) && Shows(l, "button", "Begin"); },
        "the pause"));
    // The pause came before the end, so progress is still under 100.
    EXPECT_LT(std::stoi(m_rig.LastTrace()["progress"]), 100);
    m_rig.Screenshot("4-paused");

    // After the pause the shared button reads Begin again, and taking it resumes the download.
    ASSERT_TRUE(m_rig.ClickUntil(
        "Begin", [](const TraceLine& l) { return !Shows(l, "button", "Begin"); }, "the resume"));
    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) {
            const int progress = std::stoi(l.at("progress"));
            // Progress strictly between 0 and 100 shows the resumed download moving rather than
            // already finished.
            return Downloading(l) && progress > 0 && progress < 100 && Shows(l, "button", "Pause");
        },
        kStep, "the download moving"));
    m_rig.Screenshot("5-downloading");
    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) { return Status(l, kFinished) && Shows(l, "button", "Install"); },
        kStep, "the verified download"));
    EXPECT_EQ(m_rig.LastTrace()["progress"], "100");
    // The downloaded file matches the mirror's sample byte for byte.
    EXPECT_EQ(testsupport::ReadFile(folder / "Ashmoor" / "data.pak"),
              testsupport::ReadFile(site.sample() / "data.pak"));
    m_rig.Screenshot("6-finished");

    ASSERT_TRUE(m_rig.ClickUntil(
        "Install", [](const TraceLine& l) { return !Shows(l, "window", "shown"); },
        "the window going away for the setup program"));
    // Starting the setup program ends QuarrowEx with status 0; on failure its stderr is printed.
    const std::optional<int> status = program->wait(kStep);
    ASSERT_TRUE(status.has_value()) << "the program did not end after starting the setup";
    EXPECT_EQ(*status, 0) << testsupport::ReadFile(m_rig.stderrPath());
    const fs::path record = m_rig.home() / ".." / "setup-record.txt";
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(record); }, 10s));
    // The setup program records its argument count and working directory: it was started with no
    // arguments, inside the game folder.
    EXPECT_EQ(testsupport::ReadFile(record), "args=0\ncwd=" + (folder / "Ashmoor").string() + "\n");

    // What the next run starts from.
    const std::string store = testsupport::ReadFile(m_rig.Store());
    // The store keeps one KEY=value line per setting, read by the next start.
    EXPECT_NE(store.find("PATH=" + (folder / "Ashmoor").string() + "\n"), std::string::npos);
    EXPECT_NE(store.find("VERSION=1.0\n"), std::string::npos);
    EXPECT_NE(store.find("IsFinish=yes\n"), std::string::npos);
}

TEST_F(PlayerFlow, SetupProgramReplacedAfterTheCheckIsNotStarted) {
    PackageSite site;
    const fs::path folder = m_rig.home() / "Games";
    // The game folder exists before the start, and the download still finishes into it.
    fs::create_directories(folder / "Ashmoor");
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
    ASSERT_TRUE(m_rig.ChooseFolderAndBegin(folder));
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kFinished); }, kStep,
                                   "the verified download"));
    // Someone swaps the setup program for another after it was verified.
    const fs::path setup = folder / "Ashmoor" / "data1_Ashmoor_Setup_D.exe";
    // The setup program is replaced after the check passed, so it must be verified again right
    // before it is started.
    testsupport::WriteFile(setup, "#!/bin/sh\necho planted > \"$SETUP_RECORD\"\n");
    ASSERT_TRUE(m_rig.ClickUntil(
        "Install",
        [](const TraceLine& l) {
            return Status(l, "安装失败,请重试或者退出下载器后手动安装") &&
                   Shows(l, "window", "shown") && Shows(l, "button", "Install");
        },
        "the refusal with the window back"));
    m_rig.Screenshot("install-refused");
    // No record exists, so the planted script never ran.
    EXPECT_FALSE(fs::exists(m_rig.home() / ".." / "setup-record.txt"));
    EXPECT_TRUE(program->running());
    program->signal(SIGTERM);
}

TEST_F(PlayerFlow, LongVersionIsShownAndStoredWhole) {
    const std::string version = "1.0.20240613.build-0042.rc";
    // A 64 KiB package with the long version string; the other arguments are left at their plain
    // values.
    PackageSite site(64 * 1024, "", false, version);
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
    EXPECT_TRUE(m_rig.WaitForTrace(
        [&](const TraceLine& l) { return Status(l, kPressStart) && Shows(l, "version", version); },
        kStep, "the whole version"));
    EXPECT_NE(testsupport::ReadFile(m_rig.Store()).find("VERSION=" + version + "\n"),
              std::string::npos);
    program->signal(SIGTERM);
}

TEST_F(PlayerFlow, EachFailureShowsItsText) {
    PackageSite site;
    // 9: the configuration service cannot be reached.
    {
        testsupport::TempDir dir("quarrowex-nocfg");
        testsupport::WriteFile(dir / "ClientConfig.xml",
                               "<?xml version=\"1.0\" ?>\n<Config>\n"
                               "<list name=\"Server\" value=\"http://127.0.0.1:9/Config.zip\"/>\n"
                               "</Config>\n");
        auto program = m_rig.Start({"--client-config", (dir / "ClientConfig.xml").string()});
        EXPECT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kInitFail); },
                                       kStep, "the initialisation failure"));
        m_rig.Screenshot("9-init-failed");
        program->signal(SIGTERM);
        // The test waits for each run to end, because a second instance is refused while the first
        // still holds the single-instance mark.
        program->wait(kStep);
    }
    // 11: a file never passes its final check, however often it is fetched again.
    {
        PackageSite broken;
        // With the digest broken every fetch fails its check, so the failure comes only after
        // retries; hence the 60 s bound.
        ASSERT_TRUE(broken.BreakDigestOf("data.pak"));
        auto program = m_rig.Start({"--client-config", broken.clientConfig().string()});
        ASSERT_TRUE(m_rig.ChooseFolderAndBegin(m_rig.home() / "Broken"));
        EXPECT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kDownloadFail); },
                                       60s, "the check failure"));
        m_rig.Screenshot("11-check-failed");
        program->signal(SIGTERM);
        program->wait(kStep);
    }
    // 12: the download file cannot be created (a folder stands where it belongs).
    {
        const fs::path folder = m_rig.home() / "Blocked";
        // A non-empty folder named data.pak stands where the download file belongs, so creating
        // that file fails.
        fs::create_directories(folder / "Ashmoor" / "data.pak" / "inside");
        auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
        ASSERT_TRUE(m_rig.ChooseFolderAndBegin(folder));
        EXPECT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kCreateFail); },
                                       kStep, "the file creation failure"));
        m_rig.Screenshot("12-create-failed");
        program->signal(SIGTERM);
        program->wait(kStep);
    }
}

TEST_F(PlayerFlow, FolderWithoutSpaceIsRefusedAndAnotherOneTakesItsPlace) {
    testsupport::TempDir mountPoint("quarrowex-tiny");
    // A 1 MiB tmpfs cannot hold the 3 MiB package below.
    if (mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    // Declared after mountPoint, so it is destroyed first and the mount is gone before the
    // temporary folder is removed. MNT_DETACH lets the unmount succeed even while the folder is
    // still in use.
    struct Unmount {
        const fs::path& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    PackageSite site(3 * 1024 * 1024);
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kPressStart); }, kStep,
                                   "the Start prompt"));
    m_rig.AnswerFolder(mountPoint.path());
    ASSERT_TRUE(m_rig.ClickUntil(
        "Browse",
        [&](const TraceLine& l) {
            return Shows(l, "path", (mountPoint.path() / "Ashmoor").string());
        },
        "the small folder"));
    // The refusal disables Begin, re-enables Browse, shows kNoSpace in the status and brings up
    // the same text in a dialog.
    ASSERT_TRUE(m_rig.ClickUntil(
        "Begin",
        [](const TraceLine& l) {
            return Status(l, kNoSpace) && Shows(l, "button", "Begin(disabled)") &&
                   Shows(l, "browse", "enabled");
        },
        "the refusal of the small folder"));
    m_rig.Screenshot("10-no-space");
    EXPECT_NE(m_rig.Dialogs().find("--text=" + kNoSpace), std::string::npos);

    const fs::path roomy = m_rig.home() / "Roomy";
    fs::create_directories(roomy);
    m_rig.AnswerFolder(roomy);
    ASSERT_TRUE(m_rig.ClickUntil(
        "Browse",
        [&](const TraceLine& l) {
            // Choosing a roomy folder offers Begin again without a restart.
            return Shows(l, "path", (roomy / "Ashmoor").string()) && Shows(l, "button", "Begin");
        },
        "Begin offered again for the new folder"));
    ASSERT_TRUE(m_rig.ClickUntil(
        "Begin", [](const TraceLine& l) { return !Shows(l, "button", "Begin"); }, "Begin taken"));
    EXPECT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Status(l, kFinished); }, kStep,
                                   "the download into the new folder"));
    const std::string store = testsupport::ReadFile(m_rig.Store());
    // The store records the new folder, not the refused one.
    EXPECT_NE(store.find("PATH=" + (roomy / "Ashmoor").string() + "\n"), std::string::npos);
    program->signal(SIGTERM);
}

TEST_F(PlayerFlow, WithoutATrayCloseAndEscapeMinimiseInsteadOfHiding) {
    PackageSite site;
    const struct {
        const char* how;
        std::function<void(QuarrowExRig&)> close;
    } kWays[] = {
        {"Close button", [](QuarrowExRig& rig) { rig.Click("Close"); }},
        {"Escape key", [](QuarrowExRig& rig) { rig.PressKey("Escape"); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.how);
        // Each case gets its own rig and a fresh program start.
        QuarrowExRig rig(m_xvfb.display());
        auto program = rig.Start({"--client-config", site.clientConfig().string()});
        ASSERT_TRUE(rig.WaitForTrace([](const TraceLine& l) { return Status(l, kPressStart); },
                                     kStep, "the Start prompt"));
        // No tray process runs here, so the program reports none.
        EXPECT_EQ(rig.LastTrace()["tray"], "none");
        way.close(rig);
        EXPECT_TRUE(
            rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "window", "minimised"); },
                             kStep, "the window minimised"));
        // Minimised rather than ended: the program keeps running.
        EXPECT_TRUE(program->running());
        program->signal(SIGTERM);
        program->wait(kStep);
    }
}

TEST_F(PlayerFlow, IconDocksIntoATrayThatComesLaterAndTheWindowReturnsWhenTheTrayGoes) {
    PackageSite site;
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) { return Status(l, kPressStart) && Shows(l, "tray", "none"); },
        kStep, "the Start prompt without a tray"));
    testsupport::ChildProcess::Options trayOptions;
    trayOptions.extraEnv = {"DISPLAY=" + m_xvfb.display()};
    // The tray is started after the program has already reported none, so docking must happen
    // later.
    auto tray = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"trayer", "--edge", "top", "--align", "right"}, trayOptions);
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "tray", "docked"); },
                                   kStep, "the icon in the tray that came up"));
    // With a tray, Close hides the window instead of minimising it.
    m_rig.Click("Close");
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "window", "hidden"); },
                                   kStep, "the window hidden in the tray"));
    // Ending the tray process leaves the program with no tray, so the window comes back as
    // minimised.
    tray.reset();
    EXPECT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) {
            return Shows(l, "tray", "none") && Shows(l, "window", "minimised");
        },
        kStep, "the window in the task bar once the tray is gone"));
    program->signal(SIGTERM);
}

TEST_F(PlayerFlow, TrayIconDocksRestoresTheWindowAndItsMenuQuits) {
    testsupport::ChildProcess::Options trayOptions;
    trayOptions.extraEnv = {"DISPLAY=" + m_xvfb.display()};
    // A panel with a notification area along the top of the screen.
    testsupport::ChildProcess tray({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                    "pixel", "--width", "200", "--height", "32"},
                                   trayOptions);
    PackageSite site;
    auto program = m_rig.Start({"--client-config", site.clientConfig().string()});
    ASSERT_TRUE(m_rig.WaitForTrace(
        [](const TraceLine& l) { return Status(l, kPressStart) && Shows(l, "tray", "docked"); },
        kStep, "the icon in the tray"));
    m_rig.Screenshot("tray-docked");

    m_rig.Click("Close");
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "window", "hidden"); },
                                   kStep, "the window hidden in the tray"));
    // The icon: the panel's only client, at the right end of the top edge.
    testsupport::ChildProcess::Options query;
    query.extraEnv = {"DISPLAY=" + m_xvfb.display()};
    // xdotool finds windows by exact name and prints a Position line and a Geometry line for each
    // one it finds.
    const auto found = testsupport::RunCommand(
        {"xdotool", "search", "--name", "^QuarrowEx tray icon$", "getwindowgeometry", "%@"}, 10s,
        query);
    int iconX = -1;
    int iconY = -1;
    std::istringstream geometry(found.output);
    std::string word;
    int x = 0;
    int y = 0;
    // Each Geometry follows its Position. A width under 100 picks the icon rather than a wider
    // window of the same name. For example, 1100,0 with 24x24 gives the centre 1112,12.
    while (geometry >> word) {
        if (word == "Position:") {
            char comma = 0;
            geometry >> x >> comma >> y;
        } else if (word == "Geometry:") {
            int width = 0;
            int height = 0;
            char times = 0;
            geometry >> width >> times >> height;
            if (width < 100) {
                iconX = x + width / 2;
                iconY = y + height / 2;
            }
        }
    }
    ASSERT_GE(iconX, 0) << found.output;
    // A double click on the icon's centre restores the hidden window.
    m_rig.ClickAt(iconX, iconY, 1, 2);
    ASSERT_TRUE(m_rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "window", "shown"); },
                                   kStep, "the window back after a double click"));

    // The menu opens at the pointer, its second entry (Exit) below the first. A click that
    // comes before the menu is up dismisses nothing and is repeated with the menu opened anew.
    for (int attempt = 0; attempt < 5 && program->running(); ++attempt) {
        // Opens the menu at the icon; the click 40 pixels lower lands on Exit.
        m_rig.ClickAt(iconX, iconY, 3);
        if (attempt == 0) {
            m_rig.Screenshot("tray-menu");
        }
        m_rig.ClickAt(iconX + 10, iconY + 40);
        // Up to 2 s per attempt. The loop stops once the program has ended, or after five
        // attempts.
        testsupport::WaitFor([&] { return !program->running(); }, 2s);
    }
    const std::optional<int> status = program->wait(kStep);
    ASSERT_TRUE(status.has_value()) << "Exit in the tray menu did not end the program";
    // Exit from the tray menu ends the program with status 0.
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace apptest
