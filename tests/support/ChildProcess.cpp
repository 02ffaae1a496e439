/*
 * Runs a command as a child in its own process group, with the parent's environment plus extra
 * entries and stdin on /dev/null. stdout and stderr go to files or to /dev/null. The exit status
 * is found by polling waitpid and cached, so running, wait, signal and stop all see the reaped
 * result. stop escalates from SIGTERM to SIGKILL of the group, and the destructor stops a child
 * not yet reaped.
 */
#include "ChildProcess.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

void RedirectOrDie(const std::string& path, int fd) {
    const int target = path.empty() ? open("/dev/null", O_WRONLY)
                                    : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (target < 0 || dup2(target, fd) < 0) {
        // This runs in the forked child, so it leaves with _exit rather than returning into test
        // code.
        _exit(126);
    }
    close(target);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    if (argv.empty()) {
        throw std::invalid_argument("ChildProcess: empty argv");
    }
    // The arrays are built before fork so the child only has to exec. Their pointers refer to env
    // and argv, which outlive the call.
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    env.insert(env.end(), options.extraEnv.begin(), options.extraEnv.end());
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (m_pid == 0) {
        // Both sides call setpgid so the group exists whichever runs first. stop relies on this
        // when it kills -m_pid.
        setpgid(0, 0);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        RedirectOrDie(options.stdoutPath, STDOUT_FILENO);
        RedirectOrDie(options.stderrPath, STDERR_FILENO);
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
            _exit(126);
        }
        execvpe(args[0], args.data(), envp.data());
        // 127 marks a failed exec, and 126 a failed redirect or chdir.
        _exit(127);
    }
    setpgid(m_pid, m_pid);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        stop(std::chrono::milliseconds(500));
    }
}

bool ChildProcess::running() {
    if (m_status) {
        return false;
    }
    return !wait(std::chrono::milliseconds(0)).has_value();
}

void ChildProcess::signal(int signo) const {
    if (m_pid > 0 && !m_status) {
        kill(m_pid, signo);
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds deadline) {
    if (m_status) {
        return m_status;
    }
    WaitFor(
        [this] {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                // A signalled child reports 128 plus the signal, so SIGKILL (9) gives 137.
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return m_status.has_value();
        },
        deadline, std::chrono::milliseconds(2));
    return m_status;
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (!m_status) {
        kill(m_pid, SIGTERM);
        if (!wait(grace)) {
            // After the grace period the group and then the child are killed, with up to ten more
            // seconds to reap it.
            kill(-m_pid, SIGKILL);
            kill(m_pid, SIGKILL);
            wait(std::chrono::seconds(10));
        }
    }
    // Whatever the process left in its group goes too.
    kill(-m_pid, SIGKILL);
    return m_status.value_or(-1);
}

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                         const ChildProcess::Options& options) {
    TempDir scratch("quarrow-cmd");
    ChildProcess::Options withOutput = options;
    withOutput.stdoutPath = (scratch / "stdout").string();
    ChildProcess child(argv, withOutput);
    CommandResult result;
    const auto status = child.wait(deadline);
    // A child still running at the deadline is stopped, and stop's status becomes the result, -1
    // if it was never reaped.
    result.status = status ? *status : child.stop();
    result.output = ReadFile(scratch / "stdout");
    return result;
}

} // namespace testsupport
