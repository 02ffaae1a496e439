// The engine as its host meets it: loaded by path and driven through its exports, against
// packages built by quarrow-pack and served by a real nginx. Prompts are answered by a stub.
#include "EngineLibrary.h"

#include "ChildProcess.h"
#include "NginxServer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Piece size given to the packing tool; the tests derive piece counts from it, e.g. 40000 bytes
// gives 3 pieces.
constexpr uint32_t kPieceSize = 16384;
constexpr auto kDeadline = 30s;

// Loaded once per test binary from the folder named by QUARROW_BIN_DIR and shared by every test;
// TearDown releases the engine but the library stays loaded.
EngineLibrary& Engine() {
    static EngineLibrary engine(std::string(std::getenv("QUARROW_BIN_DIR")) + "/libCorvane.so");
    return engine;
}

// Lowercase hex of the MD5 digest, 32 characters, the form the side file keeps as the file's id.
std::string Md5Text(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof(hex), "%02x", digest[i]);
        text += hex;
    }
    return text;
}

// Little-endian: byte offset+i is shifted by 8*i, e.g. bytes 01 02 followed by six zeros read as
// 513; at() throws on a string that is too short.
uint64_t ReadU64(const std::string& bytes, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) {
        value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
    }
    return value;
}

// The inverse of ReadU64, low byte first, into a range that must already exist.
void WriteU64(std::string& bytes, size_t offset, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) {
        bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
    }
}

// The side file P.zk.info, read by its byte layout.
struct SideFile {
    explicit SideFile(const std::string& bytes) {
        // Layout with n pieces: u64 fields at 0, 8, 16, 24 and 32, a 32-character id at 40, n map
        // bytes at 72, then u64 fields at 72+n, 80+n and 96+n; the eight bytes at 88+n are not
        // read. For a.bin of 3000000 bytes, n is 184 and the file is 104 + 184 = 288 bytes.
        const uint64_t n = ReadU64(bytes, 16);
        size = ReadU64(bytes, 0);
        allocated = ReadU64(bytes, 8);
        pieces = n;
        pieceSize = ReadU64(bytes, 24);
        fileSize = ReadU64(bytes, 32);
        id = bytes.substr(40, 32);
        map = bytes.substr(72, n);
        peerBytes = ReadU64(bytes, 72 + n);
        httpBytes = ReadU64(bytes, 80 + n);
        uploaded = ReadU64(bytes, 96 + n);
        length = bytes.size();
    }
    uint64_t size, allocated, pieces, pieceSize, fileSize, peerBytes, httpBytes, uploaded;
    std::string id, map;
    size_t length;
};

// A missing file reads as 0; equal inodes across a restart show a file was reopened rather than
// made anew.
ino_t Inode(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// What the host's callbacks received.
struct Host {
    // Every field is read and written under this lock, by the callbacks and by the test through
    // Events() and Downloaded().
    std::mutex lock;
    std::vector<int32_t> events; // the initialisation events among the codes: 3, 1, 9, 10
    int64_t downloaded = -1;

    static int OnStatus(int32_t code, CorvaneUserValue user) {
        // user is the Host pointer that Start registers with the callback.
        auto* host = reinterpret_cast<Host*>(user);
        std::lock_guard<std::mutex> guard(host->lock);
        // Other codes are dropped, so Events() holds only these, in arrival order.
        if (code == 1 || code == 3 || code == 9 || code == 10) {
            host->events.push_back(code);
        }
        return 0;
    }
    static int OnSpeed(int32_t, int64_t downloaded, int64_t, CorvaneUserValue user) {
        auto* host = reinterpret_cast<Host*>(user);
        std::lock_guard<std::mutex> guard(host->lock);
        // Only the latest downloaded total is kept; -1 means no report has come yet.
        host->downloaded = downloaded;
        return 0;
    }
    std::vector<int32_t> Events() {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    int64_t Downloaded() {
        std::lock_guard<std::mutex> guard(lock);
        return downloaded;
    }
};

class TorrentEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // nginx serves site on a free port; Pack writes the packages and the client configuration
        // there.
        fs::create_directories(site);
        NginxServer::Options options;
        options.root = site;
        nginx = std::make_unique<NginxServer>(options);
        // The stub appends each argument on its own line to prompts.txt and exits with the number
        // in the answer file, read afresh on each call.
        WriteFile(dir / "stub.sh", "#!/bin/sh\n"
                                   "printf '%s\\n' \"$@\" >> '" + (dir / "prompts.txt").string() +
                                       "'\n"
                                       "exit $(cat '" + (dir / "answer").string() + "')\n");
        // owner_all makes the stub executable by the test's user.
        fs::permissions(dir / "stub.sh", fs::perms::owner_all);
        Answer(1);
        setenv("QUARROW_DIALOG_COMMAND", (dir / "stub.sh").c_str(), 1);
    }

    void TearDown() override {
        // Runs even after a failed assertion, so the next test starts with a released engine; the
        // result is not checked here.
        Engine().ReleaseDownEng();
        unsetenv("QUARROW_DIALOG_COMMAND");
    }

    // The stub's exit status: 0 Yes/OK, 1 No.
    void Answer(int status) { WriteFile(dir / "answer", std::to_string(status)); }
    std::string Prompts() { return fs::exists(dir / "prompts.txt") ? ReadFile(dir / "prompts.txt") : ""; }

    // Packs the files as a version into the served folder; the first packing gives the host's
    // client configuration. The mirror tree is served under "/mirror"; another mirror path
    // answers 404, so that nothing is downloaded.
    void Pack(const std::string& version, const std::map<std::string, std::string>& content,
              const std::string& mirrorPath = "/mirror") {
        // Each version gets its own input folder, so files of one version never end up in
        // another's package.
        const fs::path input = dir / ("in-" + version);
        fs::create_directories(input);
        for (const auto& [name, bytes] : content) {
            WriteFile(input / name, bytes);
        }
        const CommandResult result = RunCommand(
            {std::string(std::getenv("QUARROW_BIN_DIR")) + "/quarrow-pack", "--input",
             input.string(), "--version", version, "--config-url", nginx->baseUrl() + "/config",
             "--mirror", nginx->baseUrl() + mirrorPath, "--piece-size", std::to_string(kPieceSize),
             "--out", site.string(), "--quiet"});
        // An ASSERT in a void helper returns from Pack only; the calling test goes on.
        ASSERT_EQ(result.status, 0);
        // Later packs overwrite the served configuration but not the host's copy, so a new version
        // reaches the engine only through the server.
        if (!fs::exists(clientConfig)) {
            fs::copy_file(site / "ClientConfig.xml", clientConfig);
        }
    }

    // Starts the engine and waits until initialisation has ended; the events it raised.
    std::vector<int32_t> Start(const std::string& version, const fs::path& folder) {
        // A fresh Host for each start, so events of an earlier run are not counted; callbacks are
        // registered before InitDownEng so no event is missed.
        host = std::make_unique<Host>();
        Engine().SetLogDirectory((dir / "log").c_str());
        Engine().RegStatusCallBack(&Host::OnStatus, reinterpret_cast<CorvaneUserValue>(host.get()));
        Engine().RegSpeedAndSizeInfoCallBack(&Host::OnSpeed,
                                             reinterpret_cast<CorvaneUserValue>(host.get()));
        EXPECT_EQ(Engine().InitDownEng(clientConfig.c_str(), folder.c_str(), version.c_str()), 1);
        // Waits until the newest event is no longer 3: {3} keeps waiting, {3, 1} ends the wait.
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto events = host->Events();
                return !events.empty() && events.back() != 3;
            },
            kDeadline));
        return host->Events();
    }

    void Release() { EXPECT_EQ(Engine().ReleaseDownEng(), 1); }

    std::string CurrentVersion() {
        // Zero-filled so the buffer always holds a terminated string.
        char buffer[64] = {};
        Engine().GetCurrentVersion(buffer, sizeof(buffer));
        return buffer;
    }

    // Starts the run thread and waits until every file is a whole P.zk with its side file; a
    // file of no bytes is complete at once and ends checked under its final name.
    void CreateFiles(const fs::path& folder, const std::map<std::string, std::string>& content) {
        ASSERT_EQ(Engine().StartWork(), 1);
        for (const auto& entry : content) {
            const std::string path = (folder / entry.first).string();
            const uint64_t size = entry.second.size();
            ASSERT_TRUE(WaitFor(
                [&] {
                    if (size == 0) {
                        return fs::exists(path) && !fs::exists(path + ".zk") &&
                               !fs::exists(path + ".zk.info");
                    }
                    return fs::exists(path + ".zk") && !fs::exists(path + ".zk.unfinish") &&
                           fs::exists(path + ".zk.info") &&
                           SideFile(ReadFile(path + ".zk.info")).allocated == size;
                },
                kDeadline))
                << entry.first;
        }
    }

    TempDir dir{"quarrow-torrent-e2e"};
    fs::path site = dir / "site";
    fs::path clientConfig = dir / "ClientConfig.xml";
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<Host> host;
};

// A tmpfs of one megabyte, unmounted when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& path) : m_path(path) {
        fs::create_directories(path);
        // mount needs privilege; when it fails mounted() is false and the test skips.
        m_mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            // MNT_DETACH detaches the mount at once even while it is still busy.
            umount2(m_path.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }

private:
    fs::path m_path;
    bool m_mounted = false;
};

} // namespace

TEST_F(TorrentEndToEnd, FirstStartCreatesEveryFileAndASecondStartReopensThem) {
    const std::map<std::string, std::string> content = {
        {"a.bin", RandomBytes(3000000, 1)},  // two pre-allocation steps
        {"b.txt", RandomBytes(5000, 2)},
        {"c.bin", RandomBytes(40000, 3)},
        {"empty.dat", ""},
    };
    // The /offline mirror answers 404, so this start only creates files and downloads nothing.
    Pack("1.0", content, "/offline");
    const fs::path down = dir / "down";
    // An empty local version; the next line checks that 1.0 was taken from the served package.
    EXPECT_EQ(Start("", down), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(CurrentVersion(), "1.0");
    CreateFiles(down, content);
    EXPECT_EQ(fs::file_size(down / "empty.dat"), 0u);
    for (const auto& [name, bytes] : content) {
        if (bytes.empty()) {
            continue;
        }
        const SideFile side(ReadFile(down / (name + ".zk.info")));
        // The piece count rounded up, e.g. 5000 bytes gives 1 and 3000000 gives 184.
        const uint64_t pieces = (bytes.size() + kPieceSize - 1) / kPieceSize;
        EXPECT_EQ(side.size, 104 + pieces) << name;
        EXPECT_EQ(side.length, side.size) << name;
        EXPECT_EQ(side.pieces, pieces) << name;
        EXPECT_EQ(side.pieceSize, kPieceSize) << name;
        EXPECT_EQ(side.fileSize, bytes.size()) << name;
        EXPECT_EQ(side.id, Md5Text(bytes)) << name;
        // No piece is marked done yet, so every map byte is zero and the three byte counters sum
        // to 0.
        EXPECT_EQ(side.map, std::string(pieces, '\0')) << name;
        EXPECT_EQ(side.peerBytes + side.httpBytes + side.uploaded, 0u) << name;
        EXPECT_EQ(fs::file_size(down / (name + ".zk")), bytes.size()) << name;
    }
    Release();

    // a.bin: a piece from a peer is recorded; b.txt: finished; c.bin: its side file is lost.
    const fs::path a = down / "a.bin.zk";
    std::string data = ReadFile(a);
    // A marker at byte 100 shows later whether the engine rewrote the file.
    data.replace(100, 6, "MARKER");
    WriteFile(a, data);
    std::string info = ReadFile(down / "a.bin.zk.info");
    const size_t aPieces = (3000000 + kPieceSize - 1) / kPieceSize;
    // Marks a.bin's first piece done and records one piece of peer bytes at offset 256 (72 + 184).
    info[72] = '1';
    WriteU64(info, 72 + aPieces, kPieceSize);
    WriteFile(down / "a.bin.zk.info", info);
    // b.txt is left only under its final name, as a finished file.
    fs::remove(down / "b.txt.zk");
    fs::remove(down / "b.txt.zk.info");
    WriteFile(down / "b.txt", content.at("b.txt"));
    fs::remove(down / "c.bin.zk.info");
    // Inodes taken before the restart prove which files are reused.
    const ino_t aInode = Inode(a);
    const ino_t cInode = Inode(down / "c.bin.zk");
    const ino_t emptyInode = Inode(down / "empty.dat");

    EXPECT_EQ(Start("1.0", down), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(Inode(a), aInode);
    EXPECT_EQ(ReadFile(a).substr(100, 6), "MARKER");
    const SideFile aSide(ReadFile(down / "a.bin.zk.info"));
    EXPECT_EQ(aSide.map[0], '1');
    EXPECT_EQ(aSide.peerBytes, kPieceSize);
    EXPECT_EQ(Inode(down / "c.bin.zk"), cInode);
    // c.bin's side file is rebuilt with all 3 map bytes set to '1'.
    EXPECT_EQ(SideFile(ReadFile(down / "c.bin.zk.info")).map, std::string(3, '1'));
    EXPECT_EQ(Inode(down / "empty.dat"), emptyInode);
    // A finished file is not turned back into a .zk.
    EXPECT_FALSE(fs::exists(down / "b.txt.zk"));
    EXPECT_FALSE(fs::exists(down / "b.txt.zk.info"));

    // The peer bytes of a.bin's side file and the finished b.txt count as downloaded.
    int32_t nat = -1;
    int64_t received = -1, fromPeers = -1, uploaded = -1;
    Engine().GetCollectDataInfo(&nat, &received, &fromPeers, &uploaded);
    // Peer bytes come from a.bin's side file: one piece of 16384.
    EXPECT_EQ(fromPeers, kPieceSize);
    // 16384 peer bytes plus the 5000 of the finished b.txt make 21384.
    EXPECT_TRUE(WaitFor([&] { return host->Downloaded() == kPieceSize + 5000; }, kDeadline))
        << host->Downloaded();
    EXPECT_EQ(Prompts(), "");
}

// No tracker answers (the package names none): every file still comes from the mirror, passes
// its final check and takes its final name.
TEST_F(TorrentEndToEnd, WithoutTrackerEveryFileComesFromTheMirror) {
    const std::map<std::string, std::string> content = {
        {"a.bin", RandomBytes(300000, 6)},
        {"b.txt", RandomBytes(5000, 7)},
    };
    Pack("1.0", content);
    const fs::path down = dir / "down";
    ASSERT_EQ(Start("", down), (std::vector<int32_t>{3, 1}));
    ASSERT_EQ(Engine().StartWork(), 1);
    for (const auto& [name, bytes] : content) {
        const fs::path file = down / name;
        // Only the final name is awaited; then its content and the absence of its side file are
        // checked.
        EXPECT_TRUE(WaitFor([&file] { return fs::exists(file); }, kDeadline)) << name;
        EXPECT_EQ(ReadFile(down / name), bytes) << name;
        EXPECT_FALSE(fs::exists(down / (name + ".zk.info"))) << name;
    }
    // 300000 + 5000 = 305000, the whole package taken from the mirror.
    EXPECT_TRUE(WaitFor([&] { return host->Downloaded() == 305000; }, kDeadline))
        << host->Downloaded();
}

TEST_F(TorrentEndToEnd, VersionChangeOnTheServerTakesTheUsersAnswer) {
    const std::map<std::string, std::string> v1 = {{"a.bin", RandomBytes(100000, 4)},
                                                   {"b.txt", RandomBytes(5000, 5)}};
    const std::map<std::string, std::string> v2 = {{"a.bin", RandomBytes(150000, 6)},
                                                   {"b.txt", v1.at("b.txt")},
                                                   {"d.bin", RandomBytes(20000, 7)}};
    Pack("1.0", v1);
    const fs::path down = dir / "down";
    ASSERT_EQ(Start("", down), (std::vector<int32_t>{3, 1}));
    CreateFiles(down, v1);
    Release();
    Pack("1.0.1", v2);
    const ino_t aInode = Inode(down / "a.bin.zk");
    // 175000 bytes in 1.0.1 minus 105000 in 1.0 gives 70000.
    const uint64_t growth = (150000 + 5000 + 20000) - (100000 + 5000);

    // What is downloaded already covers the growth (exactly): no question, the old version
    // stays.
    std::string info = ReadFile(down / "a.bin.zk.info");
    const std::string original = info;
    // a.bin in 1.0 has 7 pieces, so peerBytes sits at 79; writing 70000 there makes the downloaded
    // bytes equal the growth.
    WriteU64(info, 72 + (100000 + kPieceSize - 1) / kPieceSize, growth);
    WriteFile(down / "a.bin.zk.info", info);
    EXPECT_EQ(Start("1.0", down), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(CurrentVersion(), "1.0");
    EXPECT_EQ(Prompts(), "");
    Release();
    // Restored so later starts see a side file with nothing downloaded.
    WriteFile(down / "a.bin.zk.info", original);

    // Asked, and answered No: the old version and its files stay.
    Answer(1);
    EXPECT_EQ(Start("1.0", down), (std::vector<int32_t>{3, 1}));
    EXPECT_NE(Prompts().find("Latest installation pack available!"), std::string::npos);
    EXPECT_NE(Prompts().find("--button=Yes:0"), std::string::npos);
    EXPECT_EQ(CurrentVersion(), "1.0");
    EXPECT_EQ(Inode(down / "a.bin.zk"), aInode);
    Release();

    // Answered Yes: the files of the new list are deleted and made anew.
    fs::remove(dir / "prompts.txt");
    Answer(0);
    EXPECT_EQ(Start("1.0", down), (std::vector<int32_t>{3, 1}));
    EXPECT_NE(Prompts().find("Latest installation pack available!"), std::string::npos);
    // The Yes answer switches the current version to 1.0.1.
    EXPECT_EQ(CurrentVersion(), "1.0.1");
    EXPECT_FALSE(fs::exists(down / "a.bin.zk"));
    EXPECT_FALSE(fs::exists(down / "b.txt.zk"));
    // The files of v2 are made anew, and a.bin's side file then carries the new content's MD5.
    CreateFiles(down, v2);
    EXPECT_EQ(SideFile(ReadFile(down / "a.bin.zk.info")).id, Md5Text(v2.at("a.bin")));
    Release();

    // A local version the server no longer lists: the user is told, the newest is fetched.
    fs::remove(dir / "prompts.txt");
    const ino_t dInode = Inode(down / "d.bin.zk");
    // 0.9 is not among the versions the server lists.
    EXPECT_EQ(Start("0.9", down), (std::vector<int32_t>{3, 1}));
    EXPECT_NE(Prompts().find("Mismatched version detected!"), std::string::npos);
    // No Yes button: this prompt only informs.
    EXPECT_EQ(Prompts().find("--button=Yes:0"), std::string::npos);
    EXPECT_EQ(CurrentVersion(), "1.0.1");
    EXPECT_FALSE(fs::exists(down / "d.bin.zk"));
    // dInode is nonzero, so d.bin.zk existed before this start removed it.
    EXPECT_NE(dInode, 0u);
}

TEST_F(TorrentEndToEnd, TooSmallDiskGivesCode10) {
    // 1 MB of tmpfs cannot hold a.bin's 3000000 bytes.
    SmallDisk disk(dir / "small");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    Pack("1.0", {{"a.bin", RandomBytes(3000000, 8)}});
    const fs::path down = dir / "small" / "down";
    EXPECT_EQ(Start("", down), (std::vector<int32_t>{3, 1}));
    ASSERT_EQ(Engine().StartWork(), 1);
    // Waits for a third event after 3 and 1, which must be 10.
    EXPECT_TRUE(WaitFor([&] { return host->Events().size() == 3; }, kDeadline));
    EXPECT_EQ(host->Events(), (std::vector<int32_t>{3, 1, 10}));
    // Neither the unfinished nor the allocated form of a.bin is left on the small disk.
    EXPECT_FALSE(fs::exists(down / "a.bin.zk.unfinish"));
    EXPECT_FALSE(fs::exists(down / "a.bin.zk"));
    Release();
}
