#pragma once

#include "ChildProcess.h"
#include "NginxServer.h"
#include "TempDir.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// One line of the window's trace (QUARROW_UI_TRACE), by field.
using TraceLine = std::map<std::string, std::string>;

// A player's machine for QuarrowEx: a private home, temporary, runtime and configuration
// folder, a dialog stub in place of yad (it records every dialog and answers the folder chooser
// with the folder the test names), and the display the test gives. Every run of the program
// writes its trace, stdout and stderr into the rig's folder.
class QuarrowExRig {
public:
    explicit QuarrowExRig(const std::string& display);

    // QuarrowEx with these arguments and extra "NAME=value" environment entries.
    std::unique_ptr<testsupport::ChildProcess> Start(const std::vector<std::string>& arguments,
                                                     const std::vector<std::string>& env = {});

    // The last line of the trace that satisfies the condition, waited for at most `deadline`.
    ::testing::AssertionResult WaitForTrace(const std::function<bool(const TraceLine&)>& condition,
                                            std::chrono::milliseconds deadline,
                                            const std::string& what);
    TraceLine LastTrace() const;
    std::vector<TraceLine> Trace() const;

    // Where the window's controls are on the screen: the window is centred.
    void Click(const std::string& control, int button = 1, int repeat = 1);
    void ClickAt(int x, int y, int button = 1, int repeat = 1);
    // A key pressed while the pointer rests on the window (an xdotool key name: "Escape").
    void PressKey(const std::string& key);
    // What the display shows, written as <name>.png into the test's output folder.
    void Screenshot(const std::string& name);

    // Clicks the control until the window shows the condition, a few times at most (a player
    // whose click on a button that just appeared was not taken clicks again).
    ::testing::AssertionResult ClickUntil(const std::string& control,
                                          const std::function<bool(const TraceLine&)>& condition,
                                          const std::string& what);
    // Once the window offers Start: chooses `folder` in the folder chooser and presses Begin.
    ::testing::AssertionResult ChooseFolderAndBegin(const std::filesystem::path& folder);

    // The folder the stub answers the next folder choices with; empty: the user cancels.
    void AnswerFolder(const std::filesystem::path& folder);
    // Every dialog the program opened, one line of arguments each.
    std::string Dialogs() const;

    const std::filesystem::path& home() const { return m_home; }
    std::filesystem::path DeployFolder() const { return m_tmp / "P2P.tmp" / "ashmoor_17"; }
    std::filesystem::path Store() const { return m_home / ".config" / "Brimble" / "ashmoor_17"; }
    std::filesystem::path stderrPath() const { return m_dir / "stderr.txt"; }
    const std::filesystem::path& tmp() const { return m_tmp; }
    std::filesystem::path OutputFolder() const;

    static std::filesystem::path BinDir();

private:
    testsupport::TempDir m_dir{"quarrowex-test"};
    std::string m_display;
    std::filesystem::path m_home = m_dir / "home";
    std::filesystem::path m_tmp = m_dir / "tmp";
    std::filesystem::path m_runtime = m_dir / "run";
    std::chrono::steady_clock::time_point m_lastClick;
};

// A package published with quarrow-pack and served by nginx: a data file and a setup program
// (a shell script under the installer's name that writes its arguments and working folder into
// the file named by $SETUP_RECORD). `rateLimit` slows each connection to the mirror ("512k":
// 512 KB/s); with `oneWorker` the engine fetches one piece (1 MiB) at a time, so that a download
// can be watched piece by piece.
class PackageSite {
public:
    explicit PackageSite(size_t dataBytes = 3 * 1024 * 1024, const std::string& rateLimit = "",
                         bool oneWorker = false, const std::string& version = "1.0");
    const std::filesystem::path& clientConfig() const { return m_clientConfig; }
    const std::filesystem::path& sample() const { return m_sample; }
    // Gives file `name` another MD5 in the package description: every piece still verifies,
    // the whole file never does.
    ::testing::AssertionResult BreakDigestOf(const std::string& name);

private:
    testsupport::TempDir m_dir{"quarrowex-site"};
    std::filesystem::path m_sample = m_dir / "sample";
    std::filesystem::path m_clientConfig;
    std::string m_version;
    std::unique_ptr<testsupport::NginxServer> m_nginx;
};

// The trace field names a control shows in the "button" field: the one visible of Begin, Pause
// and Install, "(disabled)" after it when it is disabled.
inline bool Shows(const TraceLine& line, const std::string& field, const std::string& value) {
    const auto found = line.find(field);
    return found != line.end() && found->second == value;
}

} // namespace apptest
