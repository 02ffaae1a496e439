/*
 * Starts external programs from an argument vector, never through a shell. RunAndWait and
 * RunAndCapture spawn with posix_spawnp, hand the pid to onStarted, read stdout through a pipe
 * when capturing, then reap the child and call onEnded. The detached starters fork twice so the
 * program runs in its own session with no parent left to reap it. A close-on-exec pipe tells them
 * whether exec succeeded. The pipes are made close-on-exec so a started program does not inherit
 * them.
 */
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The pointers refer into argv's strings, so they stay valid only while argv lives unchanged; the
// trailing null is the terminator exec requires.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const auto& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    // EINTR retries the wait; any other error, or a child ended by a signal, yields -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Spawns the program with stdin on /dev/null and, when outputFd is not negative, stdout on it.
pid_t Spawn(const std::vector<std::string>& argv, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin on /dev/null keeps the program from reading the caller's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    }
    auto pointers = ArgumentPointers(argv);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// onEnded runs after the child is reaped, even when the status is -1, so a pid tracker always
// drops the pid.
int WaitForProgram(pid_t pid, const std::function<void(pid_t)>& onEnded) {
    const int status = WaitForExit(pid);
    if (onEnded) {
        onEnded(pid);
    }
    // posix_spawnp reports a failed exec as exit status 127.
    return status == 127 ? -1 : status;
}

bool StartDetached(int programFd, const std::vector<std::string>& argv,
                   const std::string& workingDir) {
    if (argv.empty()) {
        return false;
    }
    // A pipe closed on exec tells the parent whether exec succeeded: success closes it with
    // nothing written, failure writes errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    auto pointers = ArgumentPointers(argv);
    const pid_t pid = fork();
    // When fork fails, both pipe ends are closed here because no child will use them.
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        // A grandchild runs the program so that it is never our zombie to reap.
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            // The intermediate child exits at once (1 if the second fork failed), so the parent's
            // wait returns promptly and the grandchild is reparented.
            _exit(grandchild < 0 ? 1 : 0);
        }
        // A new session detaches the program from the caller's terminal and process group.
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        // If open returned 0, 1 or 2, that descriptor is now one of the standard streams and must
        // stay open.
        if (devnull > STDERR_FILENO) {
            close(devnull);
        }
        // A signal ignored here would stay ignored after exec, so SIGPIPE is set back to its
        // default.
        signal(SIGPIPE, SIG_DFL);
        int failure = 0;
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            failure = errno;
        } else if (programFd >= 0) {
            // A script is run by its interpreter through /proc/self/fd: the descriptor has to
            // survive the exec.
            fcntl(programFd, F_SETFD, 0);
            fexecve(programFd, pointers.data(), environ);
            failure = errno;
        } else {
            execvp(pointers[0], pointers.data());
            failure = errno;
        }
        (void)!write(report[1], &failure, sizeof(failure));
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent.
        _exit(127);
    }
    close(report[1]);
    // This waits only for the intermediate child, which exits right after its fork.
    WaitForExit(pid);
    int failure = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof(failure));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A read of 0 means every write end closed without data, which happens when a successful exec
    // closes the grandchild's copy; a written errno gives a positive count.
    return got == 0;
}

} // namespace

int RunAndWait(const std::vector<std::string>& argv, const std::function<void(pid_t)>& onStarted,
               const std::function<void(pid_t)>& onEnded) {
    if (argv.empty()) {
        return -1;
    }
    const pid_t pid = Spawn(argv, -1);
    if (pid < 0) {
        return -1;
    }
    if (onStarted) {
        onStarted(pid);
    }
    return WaitForProgram(pid, onEnded);
}

CapturedRun RunAndCapture(const std::vector<std::string>& argv,
                          const std::function<void(pid_t)>& onStarted,
                          const std::function<void(pid_t)>& onEnded, size_t outputLimit) {
    CapturedRun run;
    int output[2];
    if (argv.empty() || pipe2(output, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t pid = Spawn(argv, output[1]);
    // The parent's write end is closed right away so that read sees end of file once the child and
    // anything sharing its stdout close theirs.
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return run;
    }
    if (onStarted) {
        onStarted(pid);
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(output[0], chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Example: with a 64 KiB limit and 65,000 bytes kept, room is 536; once full, nothing is
        // appended, but reading continues so the child never blocks on a full pipe.
        const size_t room = outputLimit - std::min(outputLimit, run.output.size());
        run.output.append(chunk, std::min(room, static_cast<size_t>(got)));
    }
    close(output[0]);
    // The child is reaped only after its output reaches end of file.
    run.status = WaitForProgram(pid, onEnded);
    return run;
}

bool StartDetachedProcess(const std::vector<std::string>& argv, const std::string& workingDir) {
    return StartDetached(-1, argv, workingDir);
}

bool StartDetachedProgram(int programFd, const std::vector<std::string>& argv,
                          const std::string& workingDir) {
    // A negative descriptor is rejected before any fork happens.
    return programFd >= 0 && StartDetached(programFd, argv, workingDir);
}

} // namespace platform
