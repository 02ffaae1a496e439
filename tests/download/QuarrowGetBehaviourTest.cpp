// What a user of quarrow-get sees: its help, its exit statuses, its progress display on a
// terminal and in a log, and Ctrl-C.
#include "DownloadSite.h"

#include "Loopback.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string QuarrowGet() { return DownloadSite::BinDir() + "/quarrow-get"; }

// A program on a pseudo terminal of 120 columns, as in an interactive shell: everything it
// writes is collected, and typed characters reach it through the terminal (Ctrl-C included).
class TerminalProcess {
public:
    // forkpty gives the child a new pseudo terminal of 120 by 40 as its controlling terminal; the
    // child execs argv[0] as a path, since execv searches no PATH, and exits with 127 if that
    // fails, while the parent keeps the master side.
    explicit TerminalProcess(const std::vector<std::string>& argv) {
        winsize size{};
        size.ws_col = 120;
        size.ws_row = 40;
        m_pid = forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            std::vector<char*> args;
            for (const std::string& arg : argv) {
                args.push_back(const_cast<char*>(arg.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (m_pid < 0) {
            throw std::runtime_error("forkpty failed");
        }
        m_reader = std::thread([this] { Read(); });
    }
    // A still running program is killed and reaped first; the reader is stopped and joined before
    // the master is closed, so it never polls a closed descriptor.
    ~TerminalProcess() {
        if (!m_status) {
            kill(m_pid, SIGKILL);
            Wait(10s);
        }
        m_stop = true;
        m_reader.join();
        close(m_master);
    }
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    void Type(const std::string& keys) {
        // Bytes written to the master reach the program as typed input; with the terminal's
        // default settings \x03 raises SIGINT in the program's process group instead of being
        // read.
        EXPECT_EQ(write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    std::string Output() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_output;
    }
    // The exit status, or -1 when the deadline passed.
    int Wait(std::chrono::milliseconds deadline) {
        // WaitFor polls waitpid without blocking; the status is kept once seen, because a child
        // can be reaped only once, so later calls such as Wait(0ms) return it directly.
        WaitFor(
            [this] {
                int status = 0;
                if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    // A signal death is reported as 128 plus the signal, as shells do: SIGINT (2)
                    // gives 130, the same value as a program that exits with 130 itself.
                    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return m_status.has_value();
            },
            deadline);
        return m_status.value_or(-1);
    }

private:
    void Read() {
        char buffer[4096];
        while (!m_stop) {
            pollfd waiting{m_master, POLLIN, 0};
            // The 50 ms poll lets the loop see m_stop soon after the destructor sets it.
            if (poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const ssize_t got = read(m_master, buffer, sizeof(buffer));
            if (got <= 0) {
                return; // EIO: the program and its terminal are gone
            }
            std::lock_guard<std::mutex> guard(m_lock);
            // Appended under the lock because Output is called from the test's thread.
            m_output.append(buffer, static_cast<size_t>(got));
        }
    }

    pid_t m_pid = -1;
    int m_master = -1;
    std::optional<int> m_status;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::string m_output;
    std::thread m_reader;
};

TEST(QuarrowGetUsage, HelpDocumentsEveryExitStatus) {
    const CommandResult help = RunCommand({QuarrowGet(), "--help"}, 20s);
    EXPECT_EQ(help.status, 0);
    const size_t section = help.output.find("Exit status:");
    ASSERT_NE(section, std::string::npos) << help.output;
    // Each status must appear after the heading at the start of a line, right-aligned in four
    // columns and followed by two spaces: "   0  " for 0, " 130  " for 130.
    for (const char* line : {"\n   0  ", "\n   2  ", "\n   3  ", "\n   9  ", "\n  10  ", "\n  11  ",
                             "\n  12  ", "\n 130  "}) {
        EXPECT_NE(help.output.find(line, section), std::string::npos) << line;
    }
}

TEST(QuarrowGetUsage, WrongUsageAndAMissingEngineHaveTheirStatuses) {
    EXPECT_EQ(RunCommand({QuarrowGet()}, 20s).status, 2);
    EXPECT_EQ(RunCommand({QuarrowGet(), "--no-such-option", "a", "b"}, 20s).status, 2);
    EXPECT_EQ(RunCommand({QuarrowGet(), "only-one-argument"}, 20s).status, 2);
    TempDir dir("quarrow-get-usage");
    // Neither the engine nor the configuration file exists, and status 3 is still expected.
    EXPECT_EQ(RunCommand({QuarrowGet(), "--engine", (dir / "missing.so").string(),
                          (dir / "ClientConfig.xml").string(), (dir / "down").string()},
                         20s)
                  .status,
              3);
}

class QuarrowGetBehaviour : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(site.PublishOnTheFaultMirror()); }

    DownloadSite site;
};

TEST_F(QuarrowGetBehaviour, AnUnreachableConfigurationServerGivesStatus9) {
    std::string config = ReadFile(site.clientConfig());
    const size_t at = config.find(site.NginxUrl());
    ASSERT_NE(at, std::string::npos) << config;
    config.replace(at, site.NginxUrl().size(), "http://127.0.0.1:" + std::to_string(FreeTcpPort()));
    WriteFile(site.clientConfig(), config);
    auto child = site.StartQuarrowGet("get.err");
    EXPECT_EQ(ExitStatus(*child, 60s), 9);
    EXPECT_NE(ReadFile(site.path("get.err")).find("initialisation failed"), std::string::npos);
}

// On a terminal: one line redrawn in place with a bar, percentage, sizes, speed and time left;
// Ctrl-C stops the engine and says how to go on.
TEST_F(QuarrowGetBehaviour, OnATerminalDrawsABarAndStopsCleanlyOnCtrlC) {
    // A 200 ms wait before each answer keeps the download going long enough for a line with ETA to
    // be drawn and for Ctrl-C to arrive before the end.
    site.faultMirror().SetAnswerDelay(200ms);
    TerminalProcess get(site.QuarrowGetCommand());
    // The wait also ends when the program has already exited (Wait returns -1 while it runs), so
    // the ASSERT below shows its output at once rather than after 60 s.
    WaitFor([&] { return get.Output().find("ETA ") != std::string::npos || get.Wait(0ms) >= 0; },
            60s);
    ASSERT_NE(get.Output().find("ETA "), std::string::npos) << get.Output();
    get.Type("\x03");
    EXPECT_EQ(get.Wait(20s), 130) << get.Output();
    const std::string output = get.Output();
    EXPECT_NE(output.find("\r["), std::string::npos) << output;
    EXPECT_NE(output.find("#"), std::string::npos) << output;
    EXPECT_NE(output.find("% "), std::string::npos) << output;
    EXPECT_NE(output.find(" / 3.1 MiB"), std::string::npos) << output;
    EXPECT_NE(output.find("/s"), std::string::npos) << output;
    EXPECT_NE(output.find("interrupted; run again to resume"), std::string::npos) << output;
}

// Into a file: plain lines, no carriage returns, and the outcome last.
TEST_F(QuarrowGetBehaviour, IntoAFileWritesPlainLinesAndTheOutcome) {
    auto child = site.StartQuarrowGet("get.err");
    EXPECT_EQ(ExitStatus(*child, 60s), 0);
    const std::string output = ReadFile(site.path("get.err"));
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;
    EXPECT_EQ(output.find('\033'), std::string::npos) << output;
    EXPECT_NE(output.find("%  "), std::string::npos) << output;
    // The search starts two bytes from the end to skip the final newline and find where the last
    // line begins; with a single line it finds none and searches from 0.
    const size_t lastLine = output.rfind('\n', output.size() - 2);
    EXPECT_NE(output.find("complete and verified", lastLine == std::string::npos ? 0 : lastLine),
              std::string::npos)
        << output;
}

} // namespace
