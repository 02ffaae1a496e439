// A host that ends the way the program does: it loads libPollwick.so, hands it one report for
// 127.0.0.1:<port> and, once <go-file> exists, returns from main without calling Unitialize.
// Usage: pollwick_exit_probe <libPollwick.so> <port> <go-file>

#include "report/Pollwick.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return 3;
    }
    auto initialize = reinterpret_cast<PollwickInitializeFn>(dlsym(library, "Initialize"));
    auto sendRequest = reinterpret_cast<PollwickSendRequestFn>(dlsym(library, "SendRequest"));
    if (initialize == nullptr || sendRequest == nullptr) {
        return 4;
    }
    const ReportServerInfo info{"127.0.0.1", std::atoi(argv[2]), "/actionimp.json", "NULL", 17, 1};
    ReportRequest report{};
    report.act_id = 51103;
    report.extend_data = "exit";
    if (!initialize(&info) || sendRequest(&report) == 0) {
        return 5;
    }
    for (int i = 0; i < 2000 && access(argv[3], F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
