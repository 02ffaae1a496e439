// A download driven through the engine's exports, as the downloader program drives it: the
// figures its callbacks report, and its Pause button.
#include "DownloadSite.h"
#include "EngineLibrary.h"

#include "WaitFor.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Allows one minute for the engine to become ready and one minute for a whole download.
constexpr auto kDeadline = 60s;

// What the callbacks delivered; they run on engine threads.
struct Host {
    std::atomic<int32_t> lastCode{-1};
    std::atomic<bool> ready{false};
    std::atomic<int32_t> fastest{0};
    // downloaded starts at -1, so the first report, of zero or more bytes, is never counted as
    // going back.
    std::atomic<int64_t> downloaded{-1};
    std::atomic<int64_t> total{-1};
    std::atomic<bool> wentBack{false};

    // Recovers the Host from the user value given at registration, records the code and latches
    // ready once READY arrives; it always returns 0 to the engine.
    static int OnStatus(int32_t code, CorvaneUserValue user) {
        auto* host = reinterpret_cast<Host*>(user);
        host->lastCode = code;
        if (code == CORVANE_STATUS_READY) {
            host->ready = true;
        }
        return 0;
    }
    // Keeps the highest rate seen so far and flags any report whose downloaded count is below the
    // one before it.
    static int OnFigures(int32_t rate, int64_t downloaded, int64_t total, CorvaneUserValue user) {
        auto* host = reinterpret_cast<Host*>(user);
        host->fastest = std::max(host->fastest.load(), rate);
        if (downloaded < host->downloaded) {
            host->wentBack = true;
        }
        host->downloaded = downloaded;
        host->total = total;
        return 0;
    }
};

class EngineExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.PublishOnTheFaultMirror());
        // A 40 ms delay on every answer slows the download enough that its rate, its progress
        // reports and a pause can be observed before it ends.
        site.faultMirror().SetAnswerDelay(40ms);
    }
    // Releases the engine after every test, including when an assertion ended Start early.
    void TearDown() override { engine.ReleaseDownEng(); }

    // Initialises the engine and starts the download once it is ready.
    void Start() {
        // The Host's address travels through the engine as the opaque user value that is handed
        // back to both callbacks.
        const auto user = reinterpret_cast<CorvaneUserValue>(&host);
        engine.SetLogDirectory(site.path("log").c_str());
        engine.RegStatusCallBack(&Host::OnStatus, user);
        engine.RegSpeedAndSizeInfoCallBack(&Host::OnFigures, user);
        ASSERT_EQ(engine.InitDownEng(site.clientConfig().c_str(), site.downloadDir().c_str(), ""),
                  1);
        // StartWork is called only after the status callback has reported READY.
        ASSERT_TRUE(WaitFor([&] { return host.ready.load(); }, kDeadline));
        ASSERT_EQ(engine.StartWork(), 1);
    }

    DownloadSite site;
    EngineLibrary engine{DownloadSite::BinDir() + "/libCorvane.so"};
    Host host;
};

// Adds up the package's file sizes: with the five sample files that is 2500000 + 700001 + 65537 +
// 1000 + 0 = 3266538 bytes.
int64_t PackageSize(const DownloadSite& site) {
    int64_t size = 0;
    for (const auto& entry : site.files()) {
        size += static_cast<int64_t>(entry.second.size());
    }
    return size;
}

TEST_F(EngineExports, ReportSizesThatOnlyGrowAndARateWhileDownloading) {
    Start();
    EXPECT_TRUE(WaitFor([&] { return host.lastCode == CORVANE_STATUS_COMPLETE; }, kDeadline))
        << "last status " << host.lastCode;
    // The last figures report may arrive after the COMPLETE status, so the byte count gets a short
    // wait of its own.
    EXPECT_TRUE(WaitFor([&] { return host.downloaded == PackageSize(site); }, 5s))
        << host.downloaded;
    EXPECT_EQ(host.total, PackageSize(site));
    EXPECT_FALSE(host.wentBack);
    EXPECT_GT(host.fastest, 0);
    EXPECT_EQ(engine.ReleaseDownEng(), 1);
    EXPECT_TRUE(site.DownloadMatchesSource());
}

TEST_F(EngineExports, PackageFileInfoGivesEachFilesSizeAndDigest) {
    const auto user = reinterpret_cast<CorvaneUserValue>(&host);
    engine.RegStatusCallBack(&Host::OnStatus, user);
    ASSERT_EQ(engine.InitDownEng(site.clientConfig().c_str(), site.downloadDir().c_str(), ""), 1);
    ASSERT_TRUE(WaitFor([&] { return host.ready.load(); }, kDeadline));
    // RTLD_NOLOAD returns a handle only when the library is already loaded, here by the engine
    // member; the dlclose at the end drops the extra reference this takes.
    void* library =
        dlopen((DownloadSite::BinDir() + "/libCorvane.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // The declared prototype supplies the function pointer type for the symbol that is looked up.
    const auto info =
        reinterpret_cast<decltype(&::GetPackageFileInfo)>(dlsym(library, "GetPackageFileInfo"));
    ASSERT_NE(info, nullptr);
    testsupport::TempDir dir("package-info");
    for (const auto& [name, content] : site.files()) {
        SCOPED_TRACE(name);
        testsupport::WriteFile(dir / "file", content);
        // md5sum prints the 32 hex digits of the digest first, and the substr below compares
        // exactly those.
        const auto digest = testsupport::RunCommand({"md5sum", (dir / "file").string()});
        char md5[33] = {};
        int64_t size = -1;
        // 33 bytes hold the 32 digits plus the terminating zero, so the 32-byte buffer below has
        // to be refused.
        ASSERT_EQ(info(name.c_str(), md5, sizeof(md5), &size), 1);
        EXPECT_EQ(size, static_cast<int64_t>(content.size()));
        EXPECT_EQ(std::string(md5), digest.output.substr(0, 32));
        char tooSmall[32] = {};
        EXPECT_EQ(info(name.c_str(), tooSmall, sizeof(tooSmall), &size), 0)
            << "no room for the zero";
    }
    char md5[33] = {};
    int64_t size = -1;
    // A name outside the package returns 0 and leaves size at its -1.
    EXPECT_EQ(info("not-in-the-package.bin", md5, sizeof(md5), &size), 0);
    EXPECT_EQ(size, -1);
    dlclose(library);
}

TEST_F(EngineExports, APausedDownloadAsksForNothingAndFinishesExactlyAfterResume) {
    Start();
    // Eight requests at the mirror show that the download is under way before it is paused.
    ASSERT_TRUE(WaitFor([&] { return site.faultMirror().requests().size() >= 8; }, kDeadline));

    EXPECT_EQ(engine.PauseWork(), 1);
    // What was queued before the pause may still go out; then the mirror hears nothing.
    size_t settled = 0;
    // Waits up to 10 s for a 500 ms stretch in which no new request arrives, keeping the count
    // taken just before that stretch.
    EXPECT_TRUE(WaitFor(
        [&] {
            settled = site.faultMirror().requests().size();
            return !WaitFor([&] { return site.faultMirror().requests().size() > settled; }, 500ms);
        },
        10s));
    // A further second without requests shows that the pause holds.
    EXPECT_FALSE(WaitFor([&] { return site.faultMirror().requests().size() > settled; }, 1s));
    EXPECT_NE(host.lastCode.load(), CORVANE_STATUS_COMPLETE);

    // Without the delay, the rest of the package arrives quickly after the resume.
    site.faultMirror().SetAnswerDelay(0ms);
    EXPECT_EQ(engine.ResumeWork(), 1);
    EXPECT_TRUE(WaitFor([&] { return host.lastCode == CORVANE_STATUS_COMPLETE; }, kDeadline))
        << "last status " << host.lastCode;
    EXPECT_GT(site.faultMirror().requests().size(), settled);
    EXPECT_EQ(engine.ReleaseDownEng(), 1);
    EXPECT_TRUE(site.DownloadMatchesSource());
}

} // namespace
