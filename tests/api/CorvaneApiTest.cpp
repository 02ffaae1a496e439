// The engine as a host meets it: loaded by path with dlopen, every export resolved by name.
#include "Corvane.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <thread>
#include <sstream>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The library is looked up in the folder named by QUARROW_BIN_DIR, or in the working directory
// when that variable is unset, so the tests can run straight from the build tree.
std::string LibraryPath() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    return std::string(bin ? bin : ".") + "/libCorvane.so";
}

// The 18 exported names, resolved from the library.
struct Engine {
    // RTLD_NOW makes an unresolved symbol inside the library fail here rather than at its first
    // call, and RTLD_LOCAL keeps its symbols out of the global scope, so each export is reached
    // only through dlsym. A load failure throws with dlerror's text, which fails the test whose
    // fixture or body builds the Engine.
    Engine() {
        handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw std::runtime_error(dlerror());
        }
        // Each member is resolved by its exported name and the first missing name throws, so a
        // constructed Engine has all eighteen pointers set.
        Resolve(InitDownEng, "InitDownEng");
        Resolve(SetLogDirectory, "SetLogDirectory");
        Resolve(SetDownLoadFileDir, "SetDownLoadFileDir");
        Resolve(GetDownLoadFileDir, "GetDownLoadFileDir");
        Resolve(GetCurrentVersion, "GetCurrentVersion");
        Resolve(RegStatusCallBack, "RegStatusCallBack");
        Resolve(UnRegStatusCallBack, "UnRegStatusCallBack");
        Resolve(UnRegSpeedAndSizeInfoCallBack, "UnRegSpeedAndSizeInfoCallBack");
        Resolve(RegSpeedAndSizeInfoCallBack, "RegSpeedAndSizeInfoCallBack");
        Resolve(RegInvalidaIPInfoCallBack, "RegInvalidaIPInfoCallBack");
        Resolve(RegLoadTipsCallBack, "RegLoadTipsCallBack");
        Resolve(StartWork, "StartWork");
        Resolve(PauseWork, "PauseWork");
        Resolve(ResumeWork, "ResumeWork");
        Resolve(ReleaseDownEng, "ReleaseDownEng");
        Resolve(ShowMonitorWindow, "ShowMonitorWindow");
        Resolve(GetCollectDataInfo, "GetCollectDataInfo");
        Resolve(GetClientPeerID, "GetClientPeerID");
    }
    // The engine stays loaded: its context lives for the rest of the process, as in a host.

    template <typename F>
    void Resolve(F*& function, const char* name) {
        // The cast gives the pointer the signature declared in Corvane.h, taken through decltype
        // on the member, so every call below is type-checked against the header.
        function = reinterpret_cast<F*>(dlsym(handle, name));
        if (function == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
    }

    // A library that is already loaded is not loaded again by dlopen: each Engine gets the same
    // module, so every test in this process works on one engine state.
    void* handle = nullptr;
    decltype(&::InitDownEng) InitDownEng;
    decltype(&::SetLogDirectory) SetLogDirectory;
    decltype(&::SetDownLoadFileDir) SetDownLoadFileDir;
    decltype(&::GetDownLoadFileDir) GetDownLoadFileDir;
    decltype(&::GetCurrentVersion) GetCurrentVersion;
    decltype(&::RegStatusCallBack) RegStatusCallBack;
    decltype(&::UnRegStatusCallBack) UnRegStatusCallBack;
    decltype(&::UnRegSpeedAndSizeInfoCallBack) UnRegSpeedAndSizeInfoCallBack;
    decltype(&::RegSpeedAndSizeInfoCallBack) RegSpeedAndSizeInfoCallBack;
    decltype(&::RegInvalidaIPInfoCallBack) RegInvalidaIPInfoCallBack;
    decltype(&::RegLoadTipsCallBack) RegLoadTipsCallBack;
    decltype(&::StartWork) StartWork;
    decltype(&::PauseWork) PauseWork;
    decltype(&::ResumeWork) ResumeWork;
    decltype(&::ReleaseDownEng) ReleaseDownEng;
    decltype(&::ShowMonitorWindow) ShowMonitorWindow;
    decltype(&::GetCollectDataInfo) GetCollectDataInfo;
    decltype(&::GetClientPeerID) GetClientPeerID;
};

// What the host's callbacks received.
struct Host {
    // Guards codes, because OnStatus runs on the engine's threads while the test thread reads
    // through CountOf and Size.
    std::mutex lock;
    std::vector<int32_t> codes;
    // Both fields are atomics written by OnSpeed without the lock. lastTotal starts at -1, so
    // reading 0 proves that at least one call reported a zero total.
    std::atomic<int> speedCalls{0};
    std::atomic<int64_t> lastTotal{-1};

    // The user value registered with the callback is this Host's address, cast back here. Codes
    // are kept in arrival order: the tests read 0 as a poll and other codes as events.
    static int OnStatus(int32_t code, CorvaneUserValue user) {
        auto* host = reinterpret_cast<Host*>(user);
        std::lock_guard<std::mutex> guard(host->lock);
        host->codes.push_back(code);
        return 0;
    }
    static int OnSpeed(int32_t, int64_t, int64_t total, CorvaneUserValue user) {
        auto* host = reinterpret_cast<Host*>(user);
        host->lastTotal = total;
        ++host->speedCalls;
        return 0;
    }
    // Records nothing; it exists so that a non-null invalid-source callback can be registered.
    static int OnInvalid(const char*, const char*, CorvaneUserValue) { return 0; }

    // Counting is done under the lock so that a poll arriving mid-count cannot race the vector's
    // growth.
    size_t CountOf(int32_t code) {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
    }
    size_t Size() {
        std::lock_guard<std::mutex> guard(lock);
        return codes.size();
    }
};

// Threads of this process. A sanitizer runtime starts a helper thread of its own with the first
// thread the process creates, so one thread is started and joined before the first count.
size_t ThreadCount() {
    // The static initialiser runs only on the first call, so the warm-up thread is started once,
    // before the first count is taken.
    static const bool kRuntimeThreadsStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)kRuntimeThreadsStarted;
    size_t count = 0;
    // Each entry of /proc/self/task is one thread of this process. If the folder cannot be opened
    // the count is 0.
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            // Skips "." and ".."; task entries are thread ids, which never start with a dot.
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

class CorvaneApi : public ::testing::Test {
protected:
    void SetUp() override {
        // Prompts of a failed initialisation are answered by a stub, never shown.
        setenv("QUARROW_DIALOG_COMMAND", "true", 1);
        // Set before any InitDownEng, because once a session exists SetLogDirectory returns 0, as
        // ExportsRefuseWithoutSessionAndOnBadArguments shows.
        ASSERT_EQ(engine.SetLogDirectory((dir / "log").c_str()), 1);
    }

    // Joins every file in the log folder, so a search finds a line whichever file the engine wrote
    // it to.
    std::string ReadLog() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "log")) {
            text += ReadFile(entry.path());
        }
        return text;
    }

    TempDir dir;
    // A fresh Engine per test shares the process-wide engine state, so each test releases the
    // session it built; one left open would change the next test's results.
    Engine engine;
    Host host;
};

} // namespace

// The eighteen names of the engine's interface, and the package file query the program uses to
// check the setup program before it starts it.
TEST(CorvaneExports, ExactlyTheEighteenNamesAndThePackageFileQuery) {
    // nm -D --defined-only prints one line per defined dynamic symbol: address, type letter, name.
    // Reading three words at a time collects only the names.
    const auto result = RunCommand({"nm", "-D", "--defined-only", LibraryPath()});
    ASSERT_EQ(result.status, 0);
    std::set<std::string> names;
    std::istringstream lines(result.output);
    std::string address, kind, name;
    while (lines >> address >> kind >> name) {
        names.insert(name);
    }
    const std::set<std::string> expected = {"InitDownEng",
                                            "SetLogDirectory",
                                            "SetDownLoadFileDir",
                                            "GetDownLoadFileDir",
                                            "GetCurrentVersion",
                                            "RegStatusCallBack",
                                            "UnRegStatusCallBack",
                                            "UnRegSpeedAndSizeInfoCallBack",
                                            "RegSpeedAndSizeInfoCallBack",
                                            "RegInvalidaIPInfoCallBack",
                                            "RegLoadTipsCallBack",
                                            "StartWork",
                                            "PauseWork",
                                            "ResumeWork",
                                            "ReleaseDownEng",
                                            "ShowMonitorWindow",
                                            "GetCollectDataInfo",
                                            "GetClientPeerID",
                                            "GetPackageFileInfo"};
    // Comparing sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(names, expected);
    Engine engine;
    // Both unregister names resolve to the same address, so they are one function exported under
    // two names.
    EXPECT_EQ(reinterpret_cast<void*>(engine.UnRegStatusCallBack),
              reinterpret_cast<void*>(engine.UnRegSpeedAndSizeInfoCallBack));
}

TEST_F(CorvaneApi, LifecycleWithPollsEveryTwoHundredMilliseconds) {
    // Counted before anything is registered, so the later comparison shows that every thread the
    // engine started has ended.
    const size_t threadsBefore = ThreadCount();
    ASSERT_EQ(engine.RegStatusCallBack(&Host::OnStatus, reinterpret_cast<CorvaneUserValue>(&host)), 1);
    ASSERT_EQ(engine.RegSpeedAndSizeInfoCallBack(&Host::OnSpeed,
                                                 reinterpret_cast<CorvaneUserValue>(&host)), 1);
    // The configuration file does not exist, yet the call returns 1: the session is created, and
    // the failure shows only through the callbacks.
    ASSERT_EQ(engine.InitDownEng((dir / "missing.xml").c_str(), (dir / "down").c_str(), "1.0.0"), 1);
    // A second InitDownEng while a session exists returns 1 and keeps the first call's arguments,
    // as the folder read back below shows.
    EXPECT_EQ(engine.InitDownEng("other.xml", "/elsewhere", "2.0"), 1);  // changes nothing

    // Polls keep coming with code 0 while the engine is not initialised.
    ASSERT_TRUE(WaitFor([&] { return host.CountOf(0) >= 3; }, 10s));
    // The speed callback is polled alongside the status; a total of 0 means no download size is
    // known yet.
    EXPECT_GE(host.speedCalls.load(), 3);
    EXPECT_EQ(host.lastTotal.load(), 0);

    // Starting twice, and resuming when nothing is paused, both succeed with 1; needless calls are
    // not refused.
    EXPECT_EQ(engine.StartWork(), 1);
    EXPECT_EQ(engine.StartWork(), 1);
    EXPECT_EQ(engine.ResumeWork(), 1);  // not paused: nothing to do
    EXPECT_EQ(engine.PauseWork(), 1);
    EXPECT_EQ(engine.ResumeWork(), 1);

    char folder[512] = {};
    ASSERT_EQ(engine.GetDownLoadFileDir(folder, sizeof(folder)), 1);
    // The folder is the one from the first InitDownEng, not "/elsewhere" from the second.
    EXPECT_EQ(std::string(folder), (dir / "down").string());
    // While a session exists an empty folder is accepted with 1; without a session
    // SetDownLoadFileDir returns 0.
    EXPECT_EQ(engine.SetDownLoadFileDir(""), 1);

    int32_t nat = -1;
    int64_t received = -1, fromPeers = -1, uploaded = -1;
    // With a session but no download, the NAT type and the received count are both written as 0.
    engine.GetCollectDataInfo(&nat, &received, &fromPeers, &uploaded);
    EXPECT_EQ(nat, 0);
    EXPECT_EQ(received, 0);

    const auto start = std::chrono::steady_clock::now();
    // Release must end within a second even with the pollers running, and it must join them, so
    // the thread count returns to its earlier value.
    ASSERT_EQ(engine.ReleaseDownEng(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(ThreadCount(), threadsBefore) << "an engine thread outlived ReleaseDownEng";
    // Polls are counted right after release; any later growth would mean a callback fired after
    // release.
    const size_t polls = host.Size();
    // A second release finds no session and returns 0.
    EXPECT_EQ(engine.ReleaseDownEng(), 0);

    // The log's last lines before release reached the file.
    const std::string log = ReadLog();
    // The quit-session lines are written during release, so finding them in the file shows the log
    // was flushed before ReleaseDownEng returned.
    EXPECT_NE(log.find("Begin Quit Session : TRUE"), std::string::npos);
    EXPECT_NE(log.find("End Quit Session"), std::string::npos);

    // After release nothing polls any more.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(host.Size(), polls);
}

TEST_F(CorvaneApi, ExportsRefuseWithoutSessionAndOnBadArguments) {
    char buffer[64] = {};
    // No InitDownEng has run, so every export that needs a session refuses with 0.
    EXPECT_EQ(engine.StartWork(), 0);
    EXPECT_EQ(engine.PauseWork(), 0);
    EXPECT_EQ(engine.ResumeWork(), 0);
    EXPECT_EQ(engine.ReleaseDownEng(), 0);
    EXPECT_EQ(engine.SetDownLoadFileDir("/tmp"), 0);
    EXPECT_EQ(engine.GetDownLoadFileDir(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(engine.GetCurrentVersion(buffer, sizeof(buffer)), 0);
    // The buffer was zeroed, so a terminator at the start shows GetCurrentVersion wrote nothing.
    EXPECT_EQ(buffer[0], '\0');
    int32_t nat = -7;
    int64_t a = -7, b = -7, c = -7;
    engine.GetCollectDataInfo(&nat, &a, &b, &c);
    EXPECT_EQ(nat, -7);  // nothing written without a session
    // Before a session, SetLogDirectory accepts null and returns 1.
    EXPECT_EQ(engine.SetLogDirectory(nullptr), 1);
    // A null version refuses the session even though empty paths are given; the next call shows
    // that null paths on their own are accepted.
    EXPECT_EQ(engine.InitDownEng("", "", nullptr), 0);

    ASSERT_EQ(engine.InitDownEng(nullptr, nullptr, "1.0.0"), 1);
    // Once a session exists the log folder can no longer change.
    EXPECT_EQ(engine.SetLogDirectory("/elsewhere"), 0);
    EXPECT_EQ(engine.RegLoadTipsCallBack(nullptr, 0), 0);
    EXPECT_EQ(engine.SetDownLoadFileDir(nullptr), 0);
    // A null buffer or a negative size is refused by both getters.
    EXPECT_EQ(engine.GetDownLoadFileDir(nullptr, 10), 0);
    EXPECT_EQ(engine.GetDownLoadFileDir(buffer, -1), 0);
    EXPECT_EQ(engine.GetClientPeerID(nullptr, 10), 0);
    EXPECT_EQ(engine.GetClientPeerID(buffer, -5), 0);
    // All-null output pointers must be tolerated: the call has no result, so the test passes as
    // long as it returns.
    engine.GetCollectDataInfo(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(engine.ReleaseDownEng(), 1);
}

TEST_F(CorvaneApi, VersionCopiedOnlyWhenItFitsWithItsTerminator) {
    // 25 characters, so a buffer needs 26 bytes to hold the version and its terminator.
    const std::string version = "1.0.0.1234567890123456789";  // 25 characters
    ASSERT_EQ(engine.InitDownEng(nullptr, nullptr, version.c_str()), 1);
    char small[20] = {};
    EXPECT_EQ(engine.GetCurrentVersion(small, sizeof(small)), 0);
    // With 20 bytes the call returns 0 and all 20 bytes stay zero; nothing is partly copied.
    EXPECT_EQ(std::string(small, sizeof(small)), std::string(sizeof(small), '\0'));
    char exact[25] = {};
    // The return value is not checked here, only that nothing was written.
    engine.GetCurrentVersion(exact, sizeof(exact));
    EXPECT_EQ(exact[0], '\0') << "no room for the terminator: nothing is copied";
    char room[26] = {};
    // 26 bytes is the smallest size that copies: 25 characters plus the terminator.
    engine.GetCurrentVersion(room, sizeof(room));
    EXPECT_EQ(std::string(room), version);
    EXPECT_EQ(engine.ReleaseDownEng(), 1);
}

TEST_F(CorvaneApi, PeerIdIsFortyHexDigitsCutToTheBuffer) {
    char wide[50];
    // Filled with 'x', so a missing terminator would show as extra characters in id.
    std::memset(wide, 'x', sizeof(wide));
    // No session is needed for the peer id. In 50 bytes it is written with its terminator: 40
    // uppercase hex digits.
    ASSERT_EQ(engine.GetClientPeerID(wide, sizeof(wide)), 1);
    const std::string id(wide);
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    char exact[40];
    std::memset(exact, 'x', sizeof(exact));
    // Unlike the version, the peer id fills a buffer of exactly its length: all 40 characters, no
    // terminator, and the call still returns 1.
    ASSERT_EQ(engine.GetClientPeerID(exact, sizeof(exact)), 1);
    EXPECT_EQ(std::string(exact, sizeof(exact)), id) << "the whole id and no terminator";

    char cut[8] = {};
    // A shorter buffer takes the first 8 characters, again without a terminator, and the call
    // still succeeds.
    ASSERT_EQ(engine.GetClientPeerID(cut, sizeof(cut)), 1);
    EXPECT_EQ(std::string(cut, sizeof(cut)), id.substr(0, 8));
}

TEST_F(CorvaneApi, LateStatusRegistrationSeesEventsButNoPolls) {
    // The failure prompt's text lookup holds the configuration thread until the host has
    // registered, so the failure event surely comes after the registration.
    static std::atomic<bool> registered{false};
    // Statics, because the lookup is a captureless lambda converted to a function pointer and
    // cannot capture locals.
    static std::atomic<int> lookups{0};
    auto lookup = [](const char* key, char* buffer, int size, CorvaneUserValue) -> int {
        ++lookups;
        // Waits at most 10 s; the result is not checked, so after the timeout the lookup goes on
        // anyway.
        WaitFor([] { return registered.load(); }, 10s);
        // Returns 1 when snprintf wrote any text. snprintf cuts to size and always terminates.
        return std::snprintf(buffer, static_cast<size_t>(size), "host text for %s", key) > 0;
    };
    ASSERT_EQ(engine.RegLoadTipsCallBack(lookup, 0), 1);
    // Only the invalid-source callback before InitDownEng: the status thread ends at once.
    ASSERT_EQ(engine.RegInvalidaIPInfoCallBack(&Host::OnInvalid, 0), 1);
    ASSERT_EQ(engine.InitDownEng((dir / "missing.xml").c_str(), (dir / "down").c_str(), "1"), 1);
    // Registered after InitDownEng: this late registration receives events but not the 0-code
    // polls.
    ASSERT_EQ(engine.RegStatusCallBack(&Host::OnStatus, reinterpret_cast<CorvaneUserValue>(&host)), 1);
    registered = true;

    // The failed initialisation arrives as an event (code 9); no poll (code 0) ever does.
    ASSERT_TRUE(WaitFor([&] { return host.CountOf(9) >= 1; }, 10s));
    // Half a second is more than two poll intervals, enough for a poll to show up if one were
    // sent.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(host.CountOf(0), 0u);
    EXPECT_EQ(lookups.load(), 2) << "caption and text of the failure prompt";
    EXPECT_EQ(engine.ReleaseDownEng(), 1);
}

// A host whose threads call exports while others build and release engines: no export meets a
// session or a process-wide object being destroyed, and no engine is built twice.
TEST_F(CorvaneApi, ExportsRaceInitAndReleaseSafely) {
    const size_t threadsBefore = ThreadCount();
    std::atomic<bool> done{false};
    const std::string config = (dir / "missing.xml").string();
    const std::string down = (dir / "down").string();
    // Two threads each run 15 init/release pairs, so a release can meet a session the other thread
    // built, and an init can race another init.
    const auto lifecycle = [&] {
        for (int round = 0; round < 15; ++round) {
            engine.InitDownEng(config.c_str(), down.c_str(), "1.0");
            engine.ReleaseDownEng();
        }
    };
    // Every export that needs a session is called in a loop, so each one meets sessions being
    // built and destroyed. The results are ignored because both outcomes are valid here.
    const auto caller = [&] {
        char buffer[512];
        int32_t nat = 0;
        int64_t a = 0, b = 0, c = 0;
        while (!done.load()) {
            engine.StartWork();
            engine.PauseWork();
            engine.ResumeWork();
            engine.GetDownLoadFileDir(buffer, sizeof(buffer));
            engine.GetCurrentVersion(buffer, sizeof(buffer));
            engine.GetCollectDataInfo(&nat, &a, &b, &c);
            engine.GetClientPeerID(buffer, sizeof(buffer));
            engine.SetDownLoadFileDir("");
        }
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back(caller);
    }
    std::thread first(lifecycle);
    std::thread second(lifecycle);
    first.join();
    second.join();
    // done is set only after both lifecycles have finished, so the callers overlap every round.
    done = true;
    for (std::thread& t : callers) {
        t.join();
    }
    EXPECT_EQ(engine.ReleaseDownEng(), 0) << "every engine built was released";
    // The count taken before the first round must come back: every engine thread was joined by its
    // own release.
    EXPECT_EQ(ThreadCount(), threadsBefore) << "an engine thread outlived its release";
}
