/*
 * Checks that a write-cache flush writes to disk without holding the file's lock. A flush hook
 * parks the flushing thread mid-write while another thread stores and reads pieces and a third
 * asks for a flush of its own. FlushedFile gives each run a fully allocated file of eight pieces
 * whose cache of four fills on the fourth stored piece.
 */
#include "storage/GP2PFile.h"
#include "storage/GP2PFileInfo.h"

#include "StorageFixtures.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace storagetest;
using namespace TZK::P2P;
namespace fs = std::filesystem;

namespace {

// Eight pieces of 1000 bytes through a write cache of four.
struct FlushedFile {
    testsupport::TempDir dir;
    PackageFile package = MakePackageFile(8 * 1000, 1000, 5);
    fs::path path = dir / "data.pak";
    GP2PFile file;

    FlushedFile() {
        file.SetCacheCapacity(4);
        EXPECT_EQ(Open(file, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
        AllocateAll(file);
    }
    fs::path Zk() const { return path.string() + ".zk"; }
    std::string InfoMap() const {
        const std::vector<uint8_t> bytes = ReadBytes(path.string() + ".zk.info");
        GP2PFileInfo info;
        EXPECT_TRUE(info.Decode(bytes.data(), bytes.size(), package.pieceCount, nullptr));
        return MapText(info.m_PieceMap);
    }
};

} // namespace

// A flush held while it writes: the other threads go on storing and serving pieces, the pieces
// being written are served from memory and not yet recorded as on disk, and a flush of the
// remaining pieces waits until they are.
TEST(Flush, WritesWithoutTheFileLock) {
    FlushedFile f;
    std::mutex mutex;
    std::condition_variable cond;
    bool bHeld = false;
    bool bRelease = false;
    // The hook runs inside the flush: it signals that the flush is under way, then blocks until
    // the test releases it.
    f.file.SetFlushHook([&] {
        std::unique_lock<std::mutex> lock(mutex);
        bHeld = true;
        cond.notify_all();
        cond.wait(lock, [&] { return bRelease; });
    });
    // Storing pieces 0 to 3 fills the cache of four, so this thread enters the flush and parks in
    // the hook.
    std::thread flusher([&] { StorePieces(f.file, f.package, "1111"); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(10), [&] { return bHeld; }));
    }
    // Later flushes run unhooked, so only the first one is held.
    f.file.SetFlushHook(nullptr);
    std::atomic<bool> bServed{false};
    std::thread other([&] {
        // Pieces 4 and 5 go into the emptied cache. Piece 1 is one of the pieces being written, so
        // its read has to come from memory.
        StorePieces(f.file, f.package, "000011");
        char buffer[1000];
        uint32_t nRead = 0;
        bServed = f.file.ReadPiece(1, buffer, 1000, &nRead) &&
                  std::string(buffer, nRead) == f.package.Piece(1);
    });
    const bool bWent = testsupport::WaitFor([&] { return bServed.load(); }, std::chrono::seconds(10));
    EXPECT_TRUE(bWent) << "a store and a read waited for another thread's disk write";
    EXPECT_EQ(f.InfoMap(), "........") << "pieces are recorded once they are on disk";
    std::atomic<bool> bWritten{false};
    // Its flush of pieces 4 and 5 has to wait for the held flush, so it is started before the
    // release.
    std::thread writer([&] { bWritten = f.file.WriteCacheData(); });
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cond.notify_all();
    flusher.join();
    other.join();
    writer.join();
    EXPECT_TRUE(bWritten);
    // Six pieces are recorded: 0 to 3 from the held flush and 4 and 5 from this one. Pieces 6 and
    // 7 were never stored.
    EXPECT_EQ(f.InfoMap(), "111111..");
    EXPECT_EQ(ReadBytes(f.Zk()).size(), 8000u);
    EXPECT_EQ(f.package.content.substr(0, 6000),
              std::string(reinterpret_cast<const char*>(ReadBytes(f.Zk()).data()), 6000));
}
