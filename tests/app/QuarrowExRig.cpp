/*
 * Drives QuarrowEx as a player would on a test display, and publishes packages for it to fetch.
 * QuarrowExRig gives each run a private folder tree and environment, points the program's dialog
 * command at a shell stub and its UI trace at a file, then reads that trace back as one field map
 * per line. Waits, clicks and key presses all judge their effect by the last trace line. Clicks go
 * through xdotool at screen positions derived from the window being centred, and ClickAt keeps the
 * time of the last click across calls. PackageSite writes sample files, starts nginx, and runs
 * quarrow-pack against the server's URL so the client configuration it produces points back at
 * that server.
 */
#include "QuarrowExRig.h"

#include "WaitFor.h"

#include "Screenshot.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <sstream>

#include <sys/stat.h>

namespace apptest {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The status text the window shows when it offers Start; ChooseFolderAndBegin waits for exactly
// this value in the "status" field.
const char* const kPressStart = "请点击开始按钮进行下载";
// Screen and window sizes only serve to find the centred window's top-left corner: (1280-493)/2 =
// 393 and (1024-284)/2 = 370, so Begin at (247, 252) is clicked at (640, 622).
constexpr int kScreenWidth = 1280;
// Longer than the window's double-click time (500 ms).
constexpr auto kDoubleClickPause = std::chrono::milliseconds(600);
constexpr int kScreenHeight = 1024;
constexpr int kWindowWidth = 493;
constexpr int kWindowHeight = 284;

// Centres of the controls in the window, as MainDialog.xml places them.
const std::map<std::string, std::pair<int, int>> kControls = {
    {"Browse", {445, 174}},  {"Begin", {247, 252}}, {"Pause", {247, 252}},
    {"Install", {247, 252}}, {"Close", {470, 85}},  {"Min", {440, 83}},
};

// Splits a trace line on '|' and each field at its first '=', so "status=x|path=a=b" gives status
// "x" and path "a=b"; fields with no '=' are dropped, and a repeated name keeps its last value.
TraceLine ParseTrace(const std::string& text) {
    TraceLine line;
    std::istringstream fields(text);
    std::string field;
    while (std::getline(fields, field, '|')) {
        const size_t equals = field.find('=');
        if (equals != std::string::npos) {
            line[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return line;
}

// The dialog stub: records its arguments; answers a folder chooser from the answer file.
const char* kDialogStub = R"SH(#!/bin/sh
printf '%s\n' "$*" >> "$(dirname "$0")/dialogs.txt"
case "$*" in
*--directory*)
    answer="$(dirname "$0")/folder-answer"
    [ -s "$answer" ] || exit 1
    cat "$answer"
    ;;
esac
exit 0
)SH";

// Written into the package under the installer's name; it overwrites $SETUP_RECORD with its
// argument count and working folder, so the test can read how it was started.
const char* kSetupProgram = R"SH(#!/bin/sh
{ echo "args=$#"; echo "cwd=$(pwd)"; } > "$SETUP_RECORD"
)SH";

} // namespace

// Unset gives an empty path, and every path built on it, such as the program and quarrow-pack,
// then becomes relative to the working folder.
fs::path QuarrowExRig::BinDir() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    return bin != nullptr ? fs::path(bin) : fs::path();
}

// m_dir is declared first, so the temporary folder exists before m_home, m_tmp and m_runtime are
// built from it.
QuarrowExRig::QuarrowExRig(const std::string& display) : m_display(display) {
    fs::create_directories(m_home);
    fs::create_directories(m_tmp);
    fs::create_directories(m_runtime);
    // The XDG base directory rules expect the runtime folder to be private to its user, hence mode
    // 0700.
    chmod(m_runtime.c_str(), 0700);
    testsupport::WriteFile(m_dir / "dialog-stub", kDialogStub);
    // The program runs the stub as its dialog command, so it must be executable.
    chmod((m_dir / "dialog-stub").c_str(), 0755);
    // The program draws text: the sanitizer build needs the font libraries' leak suppression.
    testsupport::WriteFile(m_dir / "leaks.supp", "leak:libfontconfig\nleak:libpango\n"
                                                 "leak:libcairo\nleak:libglib\nleak:libgobject\n"
                                                 "leak:libharfbuzz\nleak:libX11\n");
}

// Named Suite.Test inside a test and "rig" outside one, under BinDir/../test-output;
// lexically_normal removes the "..", and the folder is created on each call.
fs::path QuarrowExRig::OutputFolder() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "rig";
    fs::path folder = (BinDir() / ".." / "test-output" / name).lexically_normal();
    fs::create_directories(folder);
    return folder;
}

std::unique_ptr<testsupport::ChildProcess>
QuarrowExRig::Start(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& env) {
    // argv[0] is the program's path; the test's arguments follow it unchanged.
    std::vector<std::string> argv = {(BinDir() / "QuarrowEx").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_display,
                        "HOME=" + m_home.string(),
                        "TMPDIR=" + m_tmp.string(),
                        "XDG_RUNTIME_DIR=" + m_runtime.string(),
                        "XDG_CONFIG_HOME=" + (m_home / ".config").string(),
                        "QUARROW_DIALOG_COMMAND=" + (m_dir / "dialog-stub").string(),
                        "QUARROW_UI_TRACE=" + (m_dir / "trace.txt").string(),
                        "QUARROW_REPORTS=off",
                        "DBUS_SESSION_BUS_ADDRESS=",
                        "SETUP_RECORD=" + (m_dir / "setup-record.txt").string(),
                        "LSAN_OPTIONS=suppressions=" + (m_dir / "leaks.supp").string()};
    // The test's own entries replace the rig's of the same name.
    for (const std::string& entry : env) {
        // The prefix keeps the '=' so that "HOME=" matches only HOME and not a longer name; a test
        // entry "QUARROW_REPORTS=on" thus removes the rig's "QUARROW_REPORTS=off" before being
        // appended.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        options.extraEnv.erase(std::remove_if(options.extraEnv.begin(), options.extraEnv.end(),
                                              [&](const std::string& rigEntry) {
                                                  return rigEntry.rfind(name, 0) == 0;
                                              }),
                               options.extraEnv.end());
        options.extraEnv.push_back(entry);
    }
    options.stderrPath = stderrPath().string();
    options.stdoutPath = (m_dir / "stdout.txt").string();
    return std::make_unique<testsupport::ChildProcess>(argv, options);
}

// Rereads the whole trace file on every call; before the program writes it, the stream fails and
// the result is empty.
std::vector<TraceLine> QuarrowExRig::Trace() const {
    std::vector<TraceLine> lines;
    std::ifstream file(m_dir / "trace.txt");
    std::string text;
    while (std::getline(file, text)) {
        lines.push_back(ParseTrace(text));
    }
    return lines;
}

// An empty map when there is no trace yet, so Shows on it is false for every field.
TraceLine QuarrowExRig::LastTrace() const {
    const auto lines = Trace();
    return lines.empty() ? TraceLine{} : lines.back();
}

::testing::AssertionResult
QuarrowExRig::WaitForTrace(const std::function<bool(const TraceLine&)>& condition,
                           std::chrono::milliseconds deadline, const std::string& what) {
    // Only the newest trace line is tested, never earlier ones.
    if (testsupport::WaitFor([&] { return condition(LastTrace()); }, deadline, 20ms)) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream last;
    // LastTrace is read again here, so the reported line can be newer than the last one the
    // condition saw.
    for (const auto& [name, value] : LastTrace()) {
        last << name << "=" << value << " ";
    }
    return ::testing::AssertionFailure()
           << "the window never showed " << what << "; last: " << last.str()
           << "\nstderr: " << testsupport::ReadFile(stderrPath()) << "\ntrace:\n"
           << testsupport::ReadFile(m_dir / "trace.txt") << "dialogs:\n"
           << Dialogs();
}

void QuarrowExRig::ClickAt(int x, int y, int button, int repeat) {
    // Two presses on one spot within the window's double-click time make a double click: a
    // single click waits that long after the last one, as a hand that means one would.
    const auto sinceLast = std::chrono::steady_clock::now() - m_lastClick;
    // Only single clicks wait: with the last click 200 ms ago, this sleeps 400 ms so the pair
    // stays apart by more than the 500 ms double-click time. A repeat of 2 or more is a deliberate
    // multi-click and goes at once.
    if (repeat == 1 && sinceLast < kDoubleClickPause) {
        std::this_thread::sleep_for(kDoubleClickPause - sinceLast);
    }
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_display};
    // A hand rests on the spot a moment before it presses, as the window expects.
    testsupport::RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep",
                             "0.15", "click", "--repeat", std::to_string(repeat), "--delay", "80",
                             std::to_string(button)},
                            10s, options);
    // Stamped after xdotool returns, so the pause counts from the end of the click.
    m_lastClick = std::chrono::steady_clock::now();
}

void QuarrowExRig::Click(const std::string& control, int button, int repeat) {
    // at() throws std::out_of_range for a name missing from kControls.
    const auto& centre = kControls.at(control);
    const int left = (kScreenWidth - kWindowWidth) / 2;
    const int top = (kScreenHeight - kWindowHeight) / 2;
    // As a hand would: the pointer comes to the control from elsewhere on the window.
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_display};
    // The resting point is (393+60, 370+120) = (453, 490), inside the window and away from the
    // controls.
    testsupport::RunCommand(
        {"xdotool", "mousemove", std::to_string(left + 60), std::to_string(top + 120)}, 10s,
        options);
    ClickAt(left + centre.first, top + centre.second, button, repeat);
}

void QuarrowExRig::PressKey(const std::string& key) {
    const int left = (kScreenWidth - kWindowWidth) / 2;
    const int top = (kScreenHeight - kWindowHeight) / 2;
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_display};
    // Moves to the same resting point as Click and waits there before the key, so the pointer is
    // over the window when the key goes out.
    testsupport::RunCommand({"xdotool", "mousemove", std::to_string(left + 60),
                             std::to_string(top + 120), "sleep", "0.15", "key", key},
                            10s, options);
}

void QuarrowExRig::Screenshot(const std::string& name) {
    testsupport::GrabScreen(m_display).writePng((OutputFolder() / (name + ".png")).string());
}

::testing::AssertionResult
QuarrowExRig::ClickUntil(const std::string& control,
                         const std::function<bool(const TraceLine&)>& condition,
                         const std::string& what) {
    // Three rounds of a click and a 3 s wait; each round that fails leaves a screenshot such as
    // "Begin-not-taken-1".
    for (int attempt = 0; attempt < 3; ++attempt) {
        Click(control);
        if (testsupport::WaitFor([&] { return condition(LastTrace()); }, 3s, 20ms)) {
            return ::testing::AssertionSuccess();
        }
        // For whoever looks into a click that was not taken.
        Screenshot(control + "-not-taken-" + std::to_string(attempt + 1));
    }
    // After three failures a final 1 s wait either catches a late change or builds WaitForTrace's
    // detailed failure message.
    return WaitForTrace(condition, 1s, what);
}

::testing::AssertionResult QuarrowExRig::ChooseFolderAndBegin(const fs::path& folder) {
    // The program may take a while to offer Start, hence a longer deadline than the clicks use.
    auto result = WaitForTrace([](const TraceLine& l) { return Shows(l, "status", kPressStart); },
                               30s, "the Start prompt");
    if (!result) {
        return result;
    }
    // The answer must be in place before Browse opens the chooser, since the stub reads it when it
    // is called.
    AnswerFolder(folder);
    result = ClickUntil(
        "Browse",
        [&](const TraceLine& l) { return Shows(l, "path", (folder / "Ashmoor").string()); },
        "the chosen folder");
    if (!result) {
        return result;
    }
    // Any "button" value other than exactly "Begin" counts as taken, including none at all.
    return ClickUntil(
        "Begin", [](const TraceLine& l) { return !Shows(l, "button", "Begin"); }, "Begin taken");
}

void QuarrowExRig::AnswerFolder(const fs::path& folder) {
    // An empty folder writes an empty file, which the stub's -s test rejects, so it exits 1 as a
    // cancelled chooser.
    testsupport::WriteFile(m_dir / "folder-answer", folder.empty() ? "" : folder.string() + "\n");
}

std::string QuarrowExRig::Dialogs() const {
    // An empty string until the stub has been called once, since it creates the file on its first
    // call.
    return fs::exists(m_dir / "dialogs.txt") ? testsupport::ReadFile(m_dir / "dialogs.txt") : "";
}

PackageSite::PackageSite(size_t dataBytes, const std::string& rateLimit, bool oneWorker,
                         const std::string& version)
    : m_version(version) {
    fs::create_directories(m_sample);
    // With the default size, 3 MiB of data, which is three pieces when the engine fetches 1 MiB at
    // a time.
    testsupport::WriteFile(m_sample / "data.pak", testsupport::RandomBytes(dataBytes, 7));
    testsupport::WriteFile(m_sample / "data1_Ashmoor_Setup_D.exe", kSetupProgram);
    // An empty file is complete wherever the engine looks: it must not finish the download
    // before the player chose a folder.
    testsupport::WriteFile(m_sample / "installed.flag", "");
    testsupport::NginxServer::Options options;
    options.root = m_dir / "site";
    // nginx's limit_rate directive throttles each response; an empty rate leaves the server
    // unthrottled.
    if (!rateLimit.empty()) {
        options.extraServerConfig = "limit_rate " + rateLimit + ";";
    }
    // The root must exist before nginx starts. nginx must start before packing, because
    // quarrow-pack needs its base URL for the config and mirror addresses.
    fs::create_directories(options.root);
    m_nginx = std::make_unique<testsupport::NginxServer>(options);
    const std::string base = m_nginx->baseUrl();
    const auto result = testsupport::RunCommand(
        {(QuarrowExRig::BinDir() / "quarrow-pack").string(), "--input", m_sample.string(),
         "--version", m_version, "--config-url", base + "/config", "--mirror", base + "/mirror",
         "--attribute", oneWorker ? "HttpDownThreadNum=1" : "HttpDownThreadNum=4", "--out",
         (m_dir / "site").string(), "--quiet"},
        60s);
    // EXPECT rather than ASSERT, since a constructor cannot return from the test; construction
    // goes on and the failure is recorded.
    EXPECT_EQ(result.status, 0) << result.output;
    m_clientConfig = m_dir / "site" / "ClientConfig.xml";
}

::testing::AssertionResult PackageSite::BreakDigestOf(const std::string& name) {
    // The description is the torrent package's member named after the MD5, which Torrent.xml
    // lists; both take a digest that matches no content.
    const char* script = R"PY(
import hashlib, sys, zipfile
package, sample = sys.argv[1], sys.argv[2]
digest = hashlib.md5(open(sample, "rb").read()).hexdigest()
wrong = "0123456789abcdef0123456789abcdef"
with zipfile.ZipFile(package) as source:
    members = [(info.filename, source.read(info)) for info in source.infolist()]
with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as target:
    for member, data in members:
        target.writestr(member.replace(digest, wrong), data.replace(digest.encode(), wrong.encode()))
)PY";
    // The script reads every member before reopening the same zip with "w", which truncates it. It
    // replaces the sample's MD5 hex digest in both member names and contents, for example in
    // Torrent-1.0.zip for version "1.0".
    const auto result = testsupport::RunCommand(
        {"python3", "-c", script, (m_dir / "site" / "config" / ("Torrent-" + m_version + ".zip")).string(),
         (m_sample / name).string()},
        30s);
    // A non-zero exit covers a missing package or sample, as well as any failure while rewriting.
    if (result.status != 0) {
        return ::testing::AssertionFailure() << "cannot rewrite the torrent package";
    }
    return ::testing::AssertionSuccess();
}

} // namespace apptest
