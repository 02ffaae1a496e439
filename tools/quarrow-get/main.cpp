// quarrow-get: downloads a package with the engine, headless, and optionally keeps seeding.
#include "EngineLibrary.h"
#include "ProgressView.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include <getopt.h>
#include <unistd.h>

namespace {

// Exit statuses; the engine's failure codes keep their numbers.
enum ExitStatus {
    kComplete = 0,
    kUsage = 2,
    kEngineUnavailable = 3,
    kInitFailed = 9,
    kDiskFull = 10,
    kCheckFailed = 11,
    kFileFailed = 12,
    kInterrupted = 130,
};

const char* const kUsageText =
    "Usage: quarrow-get [options] CLIENT_CONFIG DOWNLOAD_DIR\n"
    "\n"
    "Downloads the package that CLIENT_CONFIG (a ClientConfig.xml naming the server\n"
    "configuration package) describes into DOWNLOAD_DIR, from HTTP mirrors and peers,\n"
    "verifying every piece and every file. An interrupted download resumes where it\n"
    "stopped when started again with the same folder.\n"
    "\n"
    "Options:\n"
    "  --known-version V  the package version already in DOWNLOAD_DIR (empty: none)\n"
    "  --seed             after the download, keep serving it to peers until interrupted\n"
    "  --engine PATH      the engine library (default: libCorvane.so next to this program)\n"
    "  --log-dir DIR      where the engine writes its log (default: DOWNLOAD_DIR/.log)\n"
    "  --quiet            no progress output, only bad sources and the outcome\n"
    "  --help             this text\n"
    "\n"
    "Exit status:\n"
    "   0  every file downloaded and verified\n"
    "   2  wrong usage\n"
    "   3  the engine library cannot be loaded\n"
    "   9  initialisation failed (configuration unreachable or invalid)\n"
    "  10  not enough free disk space in DOWNLOAD_DIR\n"
    "  11  a file failed its final check beyond repair\n"
    "  12  a download file could not be created or loaded\n"
    " 130  interrupted (Ctrl-C or SIGTERM); run again to resume\n";

// After ParseOptions both paths are absolute, and enginePath and logDir are filled with defaults
// when not given.
struct Options {
    std::string clientConfig;
    std::string downloadDir;
    std::string knownVersion;
    std::string enginePath;
    std::string logDir;
    bool seed = false;
    bool quiet = false;
};

// What the engine's callbacks report; they run on engine threads.
struct Reports {
    // Starts at -1, so a first report of any other code counts as a change and wakes the loop.
    std::atomic<int32_t> lastCode{-1};
    // Nonzero holds the engine's failing status code; the loop stops on it and returns it as the
    // exit status.
    std::atomic<int32_t> failure{0};
    // Set by the READY status; the loop calls StartWork once it sees it.
    std::atomic<bool> ready{false};
    std::atomic<int64_t> downloaded{0};
    std::atomic<int64_t> total{0};
    // Guards badSources, which engine threads append to and PrintBadSources empties on the main
    // thread.
    std::mutex lock;
    std::vector<std::string> badSources;
    // Woken with kWakeSignal when the status changes, so that starting, finishing and failing
    // are acted on at once rather than at the next tick.
    pthread_t mainThread = pthread_self();
};

// Blocked in every thread and only taken by sigtimedwait, so it never runs a handler; it just cuts
// the 200 ms wait short.
constexpr int kWakeSignal = SIGUSR1;

// exchange returns the previous code, so a repeated status stores nothing new and sends no
// wake-up.
int OnStatus(int32_t code, CorvaneUserValue user) {
    auto* reports = reinterpret_cast<Reports*>(user);
    const bool bChanged = reports->lastCode.exchange(code) != code;
    switch (code) {
    case CORVANE_STATUS_READY:
        reports->ready = true;
        break;
    case CORVANE_STATUS_INIT_FAILED:
    case CORVANE_STATUS_DISK_FULL:
    case CORVANE_STATUS_CHECK_FAILED:
    case CORVANE_STATUS_FILE_FAILED:
        reports->failure = code;
        break;
    default:
        break;
    }
    if (bChanged) {
        pthread_kill(reports->mainThread, kWakeSignal);
    }
    return 0;
}

// The engine's own rate counts every byte received; the view measures verified bytes instead.
int OnSpeed(int32_t, int64_t downloaded, int64_t total, CorvaneUserValue user) {
    // Only stored; the loop reads both figures on each pass and feeds them to the view.
    auto* reports = reinterpret_cast<Reports*>(user);
    reports->downloaded = downloaded;
    reports->total = total;
    return 0;
}

int OnInvalidSource(const char* source, const char* address, CorvaneUserValue user) {
    auto* reports = reinterpret_cast<Reports*>(user);
    std::lock_guard<std::mutex> guard(reports->lock);
    reports->badSources.push_back(std::string(source) + " from " + address);
    return 0;
}

// /proc/self/exe links to the running program, so the library is looked for next to it; when the
// link cannot be read, it falls back to ./libCorvane.so.
std::string DefaultEnginePath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()) / "libCorvane.so";
}

// The empty short-option string accepts only long options. The option values start at 1 and so
// cannot collide with the '?' getopt_long returns for an unknown option, which lands in the
// default case. --help prints and exits at once.
bool ParseOptions(int argc, char** argv, Options& options) {
    enum { kKnownVersion = 1, kSeed, kEngine, kLogDir, kQuiet, kHelp };
    static const option kLongOptions[] = {
        {"known-version", required_argument, nullptr, kKnownVersion},
        {"seed", no_argument, nullptr, kSeed},
        {"engine", required_argument, nullptr, kEngine},
        {"log-dir", required_argument, nullptr, kLogDir},
        {"quiet", no_argument, nullptr, kQuiet},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0}};
    int choice = 0;
    while ((choice = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
        switch (choice) {
        case kKnownVersion:
            options.knownVersion = optarg;
            break;
        case kSeed:
            options.seed = true;
            break;
        case kEngine:
            options.enginePath = optarg;
            break;
        case kLogDir:
            options.logDir = optarg;
            break;
        case kQuiet:
            options.quiet = true;
            break;
        case kHelp:
            std::fputs(kUsageText, stdout);
            std::exit(kComplete);
        default:
            return false;
        }
    }
    // Exactly two operands must remain after the options: the client configuration and the
    // download folder.
    if (argc - optind != 2) {
        return false;
    }
    options.clientConfig = std::filesystem::absolute(argv[optind]).string();
    options.downloadDir = std::filesystem::absolute(argv[optind + 1]).string();
    if (options.enginePath.empty()) {
        options.enginePath = DefaultEnginePath();
    }
    if (options.logDir.empty()) {
        // The default log folder lies inside the download folder created in main.
        options.logDir = options.downloadDir + "/.log";
    }
    return true;
}

// Labels for the progress line; the initial -1 and any unlisted code show as "preparing".
const char* Stage(int32_t code) {
    switch (code) {
    case CORVANE_STATUS_READY:
        return "starting";
    case CORVANE_STATUS_VERSION_KNOWN:
        return "preparing files";
    case CORVANE_STATUS_DOWNLOADING:
        return "downloading";
    case CORVANE_STATUS_CHECKING:
        return "verifying files";
    case CORVANE_STATUS_COMPLETE:
        return "complete";
    default:
        return "preparing";
    }
}

// The default also covers CORVANE_STATUS_FILE_FAILED.
const char* FailureText(int32_t code) {
    switch (code) {
    case CORVANE_STATUS_INIT_FAILED:
        return "initialisation failed: the configuration could not be loaded (see the engine log)";
    case CORVANE_STATUS_DISK_FULL:
        return "not enough free disk space in the download folder";
    case CORVANE_STATUS_CHECK_FAILED:
        return "a downloaded file failed its final check beyond repair";
    default:
        return "a download file could not be created or loaded";
    }
}

// A bad mirror is worth a line even with --quiet: the download went on without it.
void PrintBadSources(Reports& reports, ProgressView& view) {
    // Finish is called before each message, so it never lands in the middle of the redrawn line;
    // clearing the list prints each report once.
    std::lock_guard<std::mutex> guard(reports.lock);
    for (const std::string& source : reports.badSources) {
        view.Finish();
        std::fprintf(stderr, "quarrow-get: bad source reported: %s\n", source.c_str());
    }
    reports.badSources.clear();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }

    // Ctrl-C, SIGTERM and the wake-up are taken by the main loop only: engine threads inherit
    // the mask.
    sigset_t loopSignals;
    // The mask is set before the engine is loaded or started, so every thread it creates inherits
    // it. A thread with SIGINT unblocked could receive it and end the process by the default
    // action instead of the loop.
    sigemptyset(&loopSignals);
    sigaddset(&loopSignals, SIGINT);
    sigaddset(&loopSignals, SIGTERM);
    sigaddset(&loopSignals, kWakeSignal);
    pthread_sigmask(SIG_BLOCK, &loopSignals, nullptr);

    std::error_code ec;
    // A failure here goes unreported by this call; ec only keeps it from throwing.
    std::filesystem::create_directories(options.downloadDir, ec);
    Reports reports;
    std::unique_ptr<EngineLibrary> engine;
    try {
        engine = std::make_unique<EngineLibrary>(options.enginePath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarrow-get: %s\n", e.what());
        return kEngineUnavailable;
    }
    // The engine gets the address of the Reports on main's stack, so ReleaseDownEng below must run
    // before main returns.
    const auto user = reinterpret_cast<CorvaneUserValue>(&reports);
    engine->SetLogDirectory(options.logDir.c_str());
    // Registered before InitDownEng, so any status reported from then on reaches Reports.
    engine->RegStatusCallBack(&OnStatus, user);
    engine->RegSpeedAndSizeInfoCallBack(&OnSpeed, user);
    engine->RegInvalidaIPInfoCallBack(&OnInvalidSource, user);
    // Only a return of 1 counts as success.
    if (engine->InitDownEng(options.clientConfig.c_str(), options.downloadDir.c_str(),
                            options.knownVersion.c_str()) != 1) {
        std::fprintf(stderr, "quarrow-get: the engine refused to start\n");
        return kInitFailed;
    }

    // Redraws in place only when not quiet and stderr is a terminal; with --quiet, Update is never
    // called and the view only serves Finish.
    ProgressView view(stderr, !options.quiet && isatty(STDERR_FILENO) != 0);
    bool started = false;
    bool completeShown = false;
    // Stays kInterrupted unless the loop sets another outcome before breaking.
    int status = kInterrupted;
    const timespec tick = {0, 200 * 1000 * 1000};
    for (;;) {
        // Returns SIGINT, SIGTERM or the wake signal, or -1 after the 200 ms tick. A wake-up just
        // runs the rest of the pass at once.
        const int signal = sigtimedwait(&loopSignals, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM) {
            // While seeding after a completed download, an interrupt is the normal way to stop, so
            // it exits with 0.
            status = options.seed && completeShown ? kComplete : kInterrupted;
            break;
        }
        if (reports.ready && !started) {
            // When StartWork does not return 1, started stays false and it is called again on the
            // next pass.
            started = engine->StartWork() == 1;
        }
        // Read once, so the stage label and the completion test see the same code.
        const int32_t code = reports.lastCode;
        if (!options.quiet) {
            view.Update(reports.downloaded, reports.total, Stage(code));
        }
        PrintBadSources(reports, view);
        // Checked after the progress and bad sources are printed, so the last figures appear
        // before the failure message.
        if (reports.failure != 0) {
            status = reports.failure;
            break;
        }
        // Without --seed the download ends here; with it, the message is printed once and the loop
        // goes on until a signal.
        if (code == CORVANE_STATUS_COMPLETE && !completeShown) {
            completeShown = true;
            if (!options.seed) {
                status = kComplete;
                break;
            }
            view.Finish();
            std::fprintf(stderr, "quarrow-get: download complete; seeding until interrupted\n");
        }
    }
    view.Finish();
    engine->ReleaseDownEng();
    // The status thread may have delivered a report after the last look; it has ended now.
    PrintBadSources(reports, view);
    // Statuses other than kComplete and kInterrupted are engine failure codes, worded by
    // FailureText.
    switch (status) {
    case kComplete:
        std::fprintf(stderr, "quarrow-get: %s complete and verified in %s\n",
                     ProgressView::FormatSize(reports.total).c_str(), options.downloadDir.c_str());
        break;
    case kInterrupted:
        std::fprintf(stderr, "quarrow-get: interrupted; run again to resume\n");
        break;
    default:
        std::fprintf(stderr, "quarrow-get: %s\n", FailureText(status));
        break;
    }
    return status;
}
