#include "ui/browser/HelperProcess.h"

#include "ui/browser/LocalPages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace BrimbleUI {
namespace {

constexpr const char* kHelperName = "brimble-web";
constexpr int kHelperFd = 3;
// An ended socket ends the helper at once; WebKit's own processes follow it.
constexpr int kGraceMs = 1000;
constexpr int kTerminateMs = 1000;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    char* real = realpath(info.dli_fname, nullptr);
    const std::string folder = real != nullptr ? FolderOf(real) : std::string();
    std::free(real);
    return folder;
}

// Waits until the process ended, at most `ms`, leaving it unreaped (its id, and so its process
// group's, stays taken); true when it has ended.
bool AwaitEnd(pid_t pid, int ms) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        while (poll(&ended, 1, ms) < 0 && errno == EINTR) {
        }
        close(pidfd);
    }
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

std::vector<std::string> EnvironmentWith(const std::string& display) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back("DISPLAY=" + display);
    return entries;
}

} // namespace

std::string HelperProcess::Find() {
    if (const char* chosen = std::getenv("BRIMBLE_WEB_HELPER"); chosen != nullptr && *chosen) {
        return IsExecutableFile(chosen) ? std::string(chosen) : std::string();
    }
    for (const std::string& folder : {LibraryFolder(), web::ProgramFolder()}) {
        const std::string candidate = folder + "/" + kHelperName;
        if (!folder.empty() && IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string& display,
                                                    std::string& error) {
    const std::string path = Find();
    if (path.empty()) {
        error = std::string("no ") + kHelperName + " found";
        return nullptr;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("socketpair: ") + std::strerror(errno);
        return nullptr;
    }
    // The child's end must not already be the descriptor it is copied to: a copy onto itself
    // would keep its close-on-exec flag.
    const int childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
    close(ends[1]);
    if (childEnd < 0) {
        close(ends[0]);
        error = std::string("fcntl: ") + std::strerror(errno);
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childEnd, kHelperFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kHelperFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own takes WebKit's processes along, so that they end with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> environment = EnvironmentWith(display);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(childEnd);
    if (spawned != 0) {
        close(ends[0]);
        error = path + ": " + std::strerror(spawned);
        return nullptr;
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<HelperProcess>(new HelperProcess(pid, ends[0]));
}

HelperProcess::~HelperProcess() {
    close(m_fd);
    if (!AwaitEnd(m_pid, kGraceMs)) {
        kill(m_pid, SIGTERM);
        if (!AwaitEnd(m_pid, kTerminateMs)) {
            kill(m_pid, SIGKILL);
        }
    }
    // WebKit's processes follow the helper on their own, but not at once; they are in the
    // helper's process group, which its unreaped id still names.
    kill(-m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace BrimbleUI
