// BrimbleRes: the downloader's companion. Started as "BrimbleRes Install" when a new version is
// first seen and "BrimbleRes Uninstall" when its download has finished, it sends that report
// with the settings of info.brimble beside it, through libPollwick.so beside it (loaded by its
// absolute path), and waits a bounded time for the report to leave.
//
// Exit status: 0 the report was sent or reports are off, 1 it could not be sent, 2 usage.

#include "app/companion/CompanionReport.h"

#include "report/Pollwick.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr int kSendTimeoutMs = 10000;

std::string OwnFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return {};
    }
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

template <typename F>
F Resolve(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: BrimbleRes Install|Uninstall\n");
        return 2;
    }
    const std::string folder = OwnFolder();
    const auto report = quarrow::ReadCompanionReport(folder + "/info.brimble", argv[1]);
    if (!report) {
        return 0;
    }
    void* library = dlopen((folder + "/libPollwick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "BrimbleRes: %s\n", dlerror());
        return 1;
    }
    auto initialize = Resolve<PollwickInitializeFn>(library, "Initialize");
    auto send = Resolve<PollwickSendRequestFn>(library, "SendRequest");
    auto waitForSent = Resolve<PollwickWaitForSentFn>(library, "WaitForSent");
    auto unitialize = Resolve<PollwickUnitializeFn>(library, "Unitialize");
    if (initialize == nullptr || send == nullptr || unitialize == nullptr) {
        std::fprintf(stderr, "BrimbleRes: the report library is incomplete\n");
        return 1;
    }
    ReportServerInfo info{};
    info.HostName = report->host.c_str();
    info.Port = report->port;
    info.Url = report->url.c_str();
    info.Method = report->method.c_str();
    info.gameID = report->gameId;
    info.gameType = report->gameType;
    if (!initialize(&info)) {
        std::fprintf(stderr, "BrimbleRes: the report settings were refused\n");
        return 1;
    }
    ReportRequest request{};
    request.game_id = report->gameId;
    request.c_type = report->gameType;
    request.act_id = report->action;
    request.extend_data = report->version.c_str();
    const bool queued = send(&request) != 0;
    const bool sent = queued && (waitForSent == nullptr || waitForSent(kSendTimeoutMs));
    unitialize();
    return sent ? 0 : 1;
}
