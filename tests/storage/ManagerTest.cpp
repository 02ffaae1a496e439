/*
 * Tests the two managers of the storage layer. GP2PFileMng keeps one GP2PFile per file id and
 * accepts only files it made with CreateP2PFile. Each CreatePass grows every entered file that is
 * still being pre-allocated by one step, until the file is done, removed, deleted or failed.
 * GP2PDownFileMng keeps one download record per file key, made under the peer manager's own id. It
 * counts the records ready for their check and builds peer lists for an asker from the NAT types
 * the peer manager knows.
 */
#include "core/TzkExceptions.h"
#include "net/messages/TzkNatType.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace storagetest;
using namespace TZK::P2P;
namespace fs = std::filesystem;

namespace {

// 5242880 bytes, which is 80 pieces of 65536 bytes.
constexpr size_t kSize = size_t(5) << 20; // three allocation steps

// Files come from the manager's own CreateP2PFile, because AddP2PFile throws for any other object.
GP2PFileMng::FilePtr OpenNew(GP2PFileMng& manager, const PackageFile& package,
                             const fs::path& path) {
    GP2PFileMng::FilePtr pFile = manager.CreateP2PFile();
    EXPECT_EQ(Open(*pFile, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
    return pFile;
}

TZK::CPEER::TzkFileDescription Describe(const char* id, uint32_t pieces) {
    TZK::CPEER::TzkFileDescription description;
    description.m_fileKey.Set(id);
    description.m_nPieceCount = pieces;
    return description;
}

} // namespace

TEST(FileMng, FilesAreEnteredOncePerIdAndOnlyWhenMadeHere) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    // Larger than one pre-allocation step, so that it is queued for the creation thread.
    const PackageFile package = MakePackageFile(3 << 20, 1 << 20, 1);
    const auto first = OpenNew(manager, package, dir / "a.pak");
    const auto second = OpenNew(manager, package, dir / "b.pak");
    EXPECT_TRUE(manager.AddP2PFile(first));
    // The same id at another path is refused; the entry stays with the first file.
    EXPECT_FALSE(manager.AddP2PFile(second));
    EXPECT_EQ(manager.GetP2PFile(package.id), first);
    EXPECT_EQ(manager.GetCreatingCount(), 1u) << "only the file entered is pre-allocated";

    // An object this manager did not make throws on add and delete, and a lookup of an id never
    // entered throws as well.
    const auto foreign = std::make_shared<GP2PFile>();
    EXPECT_THROW(manager.AddP2PFile(foreign), invalid_p2p_file);
    EXPECT_THROW(manager.DeleteP2PFile(foreign), invalid_p2p_file);
    EXPECT_THROW(manager.GetP2PFile(TZK::CPEER::TzkFileId("ffffffffffffffffffffffffffffffff")),
                 invalid_p2p_file);

    // Deleting the second file leaves the first one's entry alone.
    manager.DeleteP2PFile(second);
    EXPECT_TRUE(manager.HasP2PFile(package.id));
    manager.DeleteP2PFile(first);
    EXPECT_FALSE(manager.HasP2PFile(package.id));
    // A second delete of the same file throws.
    EXPECT_THROW(manager.DeleteP2PFile(first), invalid_p2p_file);
}

TEST(FileMng, QueuedFilesGrowTwoMegabytesEachPerPass) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const auto a = OpenNew(manager, MakePackageFile(kSize, 65536, 2), dir / "a.pak");
    const auto b = OpenNew(manager, MakePackageFile(kSize, 65536, 3), dir / "b.pak");
    ASSERT_TRUE(manager.AddP2PFile(a));
    ASSERT_TRUE(manager.AddP2PFile(b));
    EXPECT_EQ(manager.GetCreatingCount(), 2u);

    // Each pass grows every queued file by one step and returns true while files remain queued.
    ASSERT_TRUE(manager.CreatePass(nullptr));
    EXPECT_EQ(a->GetAllocatedLength(), GP2PFile::kAllocationStep);
    EXPECT_EQ(b->GetAllocatedLength(), GP2PFile::kAllocationStep);
    ASSERT_TRUE(manager.CreatePass(nullptr));
    // Three passes finish a three-step file; a fourth pass finds the queue empty and returns
    // false.
    ASSERT_TRUE(manager.CreatePass(nullptr));
    EXPECT_EQ(a->GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(b->GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(manager.GetCreatingCount(), 0u);
    EXPECT_FALSE(manager.CreatePass(nullptr));
}

TEST(FileMng, RemovedDeletedAndFailedFilesLeaveTheCreationQueue) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const auto removed = OpenNew(manager, MakePackageFile(kSize, 65536, 4), dir / "a.pak");
    const auto deleted = OpenNew(manager, MakePackageFile(kSize, 65536, 5), dir / "b.pak");
    const auto failing = OpenNew(manager, MakePackageFile(kSize, 65536, 6), dir / "c.pak");
    for (const auto& pFile : {removed, deleted, failing}) {
        ASSERT_TRUE(manager.AddP2PFile(pFile));
    }
    // Each of the three leaves the queue a different way: removed by id, deleted and so cancelled,
    // or stripped of its .unfinish file so that its next step fails.
    ASSERT_TRUE(manager.RemoveP2PFile(removed->GetFileId()));
    manager.DeleteP2PFile(deleted);
    EXPECT_TRUE(deleted->IsCancelled());
    fs::remove(dir / "c.pak.zk.unfinish");

    // One pass clears all three: the removed and deleted files get no step at all, and the failing
    // one ends in CREATE_ERROR.
    EXPECT_TRUE(manager.CreatePass(nullptr));
    EXPECT_EQ(removed->GetAllocatedLength(), 0u);
    EXPECT_EQ(deleted->GetAllocatedLength(), 0u);
    EXPECT_EQ(failing->GetCreateStatus(), P2PFILE_CREATE_ERROR);
    EXPECT_EQ(manager.GetCreatingCount(), 0u);
    EXPECT_FALSE(manager.CreatePass(nullptr)) << "nothing left to wake the thread for";
}

class DownFileMng : public ::testing::Test {
protected:
    // peers is declared before manager, so it is fully constructed before manager receives its
    // address; 0xEE is the id records are made under.
    DownFileMng() : peers(PeerId(0xEE)), manager(&peers) {}

    GP2PClientPeerMng peers;
    GP2PDownFileMng manager;
};

TEST_F(DownFileMng, RecordsAreMadeUnderThisEnginesIdAndEnteredOncePerKey) {
    const auto description = Describe("0123456789abcdef0123456789abcdef", 4);
    // A map of two entries for four pieces is refused.
    EXPECT_THROW(manager.CreateP2PDownFile(description, Map("11")), create_p2p_down_file_error);
    const auto first = manager.CreateP2PDownFile(description, Map("1.1."));
    const auto second = manager.CreateP2PDownFile(description, Map("...."));
    EXPECT_EQ(first->GetSelfId(), PeerId(0xEE));
    // Two of the four entries of 1.1. are present.
    EXPECT_EQ(first->GetPresentCount(), 2u);
    EXPECT_TRUE(manager.AddP2PDownFile(first));
    // A second record for the same key is refused.
    EXPECT_FALSE(manager.AddP2PDownFile(second));
    GP2PDownFileMng::DownFilePtr found;
    ASSERT_TRUE(manager.GetDownFile(description.m_fileKey, found));
    EXPECT_EQ(found, first);
    EXPECT_EQ(manager.GetDownFileList().size(), 1u);

    const auto foreign = std::make_shared<GP2PDownFile>(description.m_fileKey, PeerId(1), Map("."));
    // A record this manager did not make cannot be destroyed.
    EXPECT_THROW(manager.DestroyP2PDOWFile(foreign), invalid_p2p_down_file);
    // A record whose entry went before is still destroyed (the "Failed" line is written).
    ASSERT_TRUE(manager.DelP2PDOWFile(description.m_fileKey));
    manager.DestroyP2PDOWFile(first);
    EXPECT_THROW(manager.DestroyP2PDOWFile(first), invalid_p2p_down_file);
    // CountPresent counts the present entries of a raw map of the given length: three in 1.11.
    EXPECT_EQ(GP2PDownFileMng::CountPresent(Map("1.11").data(), 4), 3u);
}

TEST_F(DownFileMng, OnlyRecordsWaitingForTheirCheckCount) {
    struct Case {
        const char* id;
        const char* map;
        uint32_t checkStatus;
        bool counts;
    };
    // Only records with a full map and check status 0 or 3 count, two of the five. Status 1 or 2,
    // or a missing piece, keeps a record out of the count.
    const Case cases[] = {
        {"00000000000000000000000000000001", "11", 0, true},
        {"00000000000000000000000000000002", "11", 3, true},
        {"00000000000000000000000000000003", "11", 1, false}, // being checked, or orphaned
        {"00000000000000000000000000000004", "11", 2, false},
        {"00000000000000000000000000000005", "1.", 0, false},
    };
    for (const Case& c : cases) {
        const auto record = manager.CreateP2PDownFile(Describe(c.id, 2), Map(c.map));
        record->SetCheckStatus(c.checkStatus);
        ASSERT_TRUE(manager.AddP2PDownFile(record));
    }
    EXPECT_EQ(manager.CountCheckReady(), 2u);
}

TEST_F(DownFileMng, PeerListsFollowTheAskersNatType) {
    using namespace TZK::NETWORK;
    const auto description = Describe("0123456789abcdef0123456789abcdef", 4);
    const auto record = manager.CreateP2PDownFile(description, Map("...."));
    ASSERT_TRUE(manager.AddP2PDownFile(record));
    const struct {
        uint8_t id;
        uint16_t nat;
        const char* map;
    } known[] = {
        {1, NAT_TYPE_CONE, "1..."}, {2, NAT_TYPE_NONE, "11.."}, {3, NAT_TYPE_SYMMETRIC, "1..."}};
    for (const auto& k : known) {
        peers.AddClientPeer(PeerId(k.id))->SetNatType(k.nat);
        const std::vector<uint8_t> map = Map(k.map);
        ASSERT_TRUE(record->SetPeerPieceMap(PeerId(k.id), map.data(), map.size()));
    }
    const std::vector<uint8_t> unknownMap = Map("1111");
    ASSERT_TRUE(record->SetPeerPieceMap(PeerId(9), unknownMap.data(), unknownMap.size()));

    // Reduces each returned record to the first byte of its peer digest, so lists compare against
    // the small ids used above.
    auto ids = [&](uint16_t asker) {
        std::vector<TzkPeerRecord> list;
        EXPECT_TRUE(manager.GetRequestPeersList(description.m_fileKey, 10, asker, list));
        std::vector<uint8_t> result;
        result.reserve(list.size());
        for (const TzkPeerRecord& r : list) {
            result.push_back(r.m_PeerId.m_digest[0]);
        }
        return result;
    };
    // Cone and NONE askers get peers 1 and 2, a symmetric asker gets only peer 2, and an UNKNOWN
    // asker gets none. Peer 3 and the unregistered peer 9 are never listed.
    EXPECT_EQ(ids(NAT_TYPE_CONE), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(ids(NAT_TYPE_NONE), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(ids(NAT_TYPE_SYMMETRIC), (std::vector<uint8_t>{2}));
    EXPECT_EQ(ids(NAT_TYPE_UNKNOWN), (std::vector<uint8_t>{}));
    std::vector<TzkPeerRecord> list;
    // An unknown file key makes the call return false.
    EXPECT_FALSE(manager.GetRequestPeersList(
        TZK::CPEER::TzkFileId("ffffffffffffffffffffffffffffffff"), 10, NAT_TYPE_CONE, list));

    // A symmetric asker with only cone peers gets an empty list.
    peers.GetClientPeerById(PeerId(2))->SetNatType(NAT_TYPE_CONE);
    EXPECT_EQ(ids(NAT_TYPE_SYMMETRIC), (std::vector<uint8_t>{}));

    // Under these limits ClearUselessPeer is expected to keep two of the four peer records.
    record->SetLimits(2, 1, 2, 120000, 60000);
    manager.ClearUselessPeer(description.m_fileKey);
    EXPECT_EQ(record->GetPeerCount(), 2u);
}
