#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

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
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunAndWait(const std::vector<std::string>& argv, const std::function<void(pid_t)>& onStarted,
               const std::function<void(pid_t)>& onEnded) {
    if (argv.empty()) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    auto pointers = ArgumentPointers(argv);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    if (onStarted) {
        onStarted(pid);
    }
    const int status = WaitForExit(pid);
    if (onEnded) {
        onEnded(pid);
    }
    // posix_spawnp reports a failed exec as exit status 127.
    return status == 127 ? -1 : status;
}

bool StartDetachedProcess(const std::vector<std::string>& argv, const std::string& workingDir) {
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
            _exit(grandchild < 0 ? 1 : 0);
        }
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        if (devnull > STDERR_FILENO) {
            close(devnull);
        }
        signal(SIGPIPE, SIG_DFL);
        int failure = 0;
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            failure = errno;
        } else {
            execvp(pointers[0], pointers.data());
            failure = errno;
        }
        (void)!write(report[1], &failure, sizeof(failure));
        _exit(127);
    }
    close(report[1]);
    WaitForExit(pid);
    int failure = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof(failure));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == 0;
}

} // namespace platform
