/*
 * Builds a test harness that drives one torrent. FakeTracker and FakePeerLink record what the
 * torrent asks of them. TorrentRig wires a real package file, its download record and the
 * registries into the torrent's context. The constructor creates and fully allocates the file,
 * registers the file and its record, clears the shared HTTP task queue and leaves the torrent
 * waiting to start. Tests then add peers, move the fake clock and call Steps or StepsIn to run the
 * torrent's step. They read what it sent from the peer link and from the HTTP queue. The
 * destructor destroys the HTTP queue singleton so no requests carry over to the next rig.
 */
#include "TorrentRig.h"

#include "core/TzkExceptions.h"
#include "http/TzkHttpTaskQueue.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"

#include <gtest/gtest.h>

namespace torrenttest {

using namespace TZK::CPEER;

// Reports the test-set state through nState. The return value says whether a connection exists at
// all, so until Connect or Answer is called the torrent sees no connection.
bool FakeTracker::GetCurrentConnState(uint16_t& nState) const {
    nState = nConnState;
    return bHasConnection;
}

// Counts each connect and marks a connection present but leaves nConnState untouched. The
// connection therefore stays in whatever state the test set, which is 0 unless Answer was called.
void FakeTracker::Connect(uint32_t) {
    ++nConnects;
    bHasConnection = true;
}

bool FakePeerLink::Send(std::unique_ptr<TZK::NETWORK::TzkNetMsgBase> pMsg,
                        const TZK::NETWORK::TzkNetAddress& to) {
    // Keeps only the message id and the destination; the message itself is freed when pMsg goes
    // out of scope. Every send reports success.
    sent.push_back({pMsg->GetMsgId(), to});
    return true;
}

// Counts the recorded sends that carry this id, giving zero when there are none.
size_t FakePeerLink::Count(uint16_t nMsgId) const {
    size_t n = 0;
    for (const Sent& s : sent) {
        n += s.nMsgId == nMsgId ? 1 : 0;
    }
    return n;
}

TzkFileDescription DescriptionOf(const storagetest::PackageFile& package,
                                 const std::string& strName) {
    TzkFileDescription description;
    description.m_fileKey = package.id;
    description.m_nFileSize = package.Size();
    description.m_nPieceSize = package.pieceSize;
    description.m_nPieceCount = package.pieceCount;
    description.m_strFileName = strName;
    description.m_pieceDigests = package.hashes;
    return description;
}

// The initialiser list relies on the header's member order. description reads package, peers reads
// selfId and downFiles takes a pointer to peers, and each is declared before its user.
TorrentRig::TorrentRig(size_t nFileSize, uint32_t nPieceSize, int32_t nMode)
    : package(storagetest::MakePackageFile(nFileSize, nPieceSize, 7)),
      description(DescriptionOf(package, "game.bin")), selfId(storagetest::PeerId(0xEE)),
      peers(selfId), downFiles(&peers) {
    file = files.CreateP2PFile();
    EXPECT_EQ(storagetest::Open(*file, package, dir / "game.bin", TZK::P2P::P2PFILE_MODE_NEW),
              TZK::P2P::P2PFILE_OK);
    storagetest::AllocateAll(*file);
    files.AddP2PFile(file);
    // The record reads the same fake clock in milliseconds, so nowSeconds 1000 gives 1000000. It
    // captures this, so it reads the rig's clock for as long as it is called.
    record = std::make_shared<TZK::P2P::GP2PDownFile>(package.id, selfId, file->GetPieceMap(),
                                                      [this] { return nowSeconds * 1000; });
    downFiles.AddP2PDownFile(record);

    // Empties the shared HTTP queue of anything left by earlier users so TakeHttpRequests returns
    // only this torrent's requests.
    TZK::NETWORK::TzkHttpTaskQueue::Instance()->Clear();
    context.m_pFileMng = &files;
    context.m_pDownFileMng = &downFiles;
    context.m_pPeerMng = &peers;
    context.m_pTracker = &tracker;
    context.m_pPeerLink = &peerLink;
    context.m_clock = [this] { return nowSeconds; };
    context.m_settings.m_nMixedDownMode = nMode;
    torrent = std::make_shared<TzkTorrent>(description, std::string());
    // SetContext is given the finished context. A later change to the member, as in UseNoTracker,
    // takes a second SetContext call to reach the torrent.
    torrent->SetContext(context);
    torrent->SetHttpUrlList({"http://127.0.0.1:1/game.bin"});
    torrent->GetStatus().SetState(TORRENT_WAIT_START);
}

TorrentRig::~TorrentRig() {
    TZK::NETWORK::TzkHttpTaskQueue::DestroyInstance();
}

void TorrentRig::UseNoTracker() {
    context.m_pTracker = nullptr;
    torrent->SetContext(context);
}

TZK::P2P::GP2PClientPeerMng::PeerPtr TorrentRig::AddCompletePeer(uint8_t nIdByte) {
    const TZK::CORE::TzkDigest id = storagetest::PeerId(nIdByte);
    auto pPeer = peers.AddClientPeer(id);
    // Port 9000 + nIdByte gives each peer its own address; byte 3 gives port 9003.
    peers.SetClientPeerAddress(id, TZK::NETWORK::TzkNetAddress(0x0100007F, 9000 + nIdByte));
    pPeer->SetReachableAddress(TZK::NETWORK::TzkNetAddress(0x0100007F, 9000 + nIdByte));
    pPeer->SetConnectState(TZK::P2P::PEER_STATE_CONNECTED);
    peers.AddPeerFileId(package.id, pPeer);
    pPeer->SetFileInfoState(package.id, TZK::P2P::FILE_INFO_RECEIVED);
    // One '1' per piece marks every piece present, so the record treats this peer as holding the
    // whole file.
    const std::vector<uint8_t> all(package.pieceCount, '1');
    EXPECT_TRUE(record->SetPeerPieceMap(id, all.data(), all.size()));
    return pPeer;
}

void TorrentRig::AdvanceSeconds(uint64_t nSeconds) {
    nowSeconds += nSeconds;
}

// Each entry is the state right after one call to Status, so the vector lists the path the torrent
// took, one state per step.
std::vector<int32_t> TorrentRig::Steps(int n) {
    std::vector<int32_t> states;
    for (int i = 0; i < n; ++i) {
        torrent->Status();
        states.push_back(torrent->GetStatus().GetState());
    }
    return states;
}

// Forces the state before every call, so each step starts from nState whatever the previous step
// moved to.
void TorrentRig::StepsIn(int32_t nState, int n) {
    for (int i = 0; i < n; ++i) {
        torrent->GetStatus().SetState(nState);
        torrent->Status();
    }
}

std::vector<std::unique_ptr<TZK::P2P::TzkPeerPieceRequestMsg>> TorrentRig::TakeHttpRequests() {
    std::vector<std::unique_ptr<TZK::P2P::TzkPeerPieceRequestMsg>> requests;
    // Pops until TryPop yields nothing, which leaves the queue empty afterwards.
    while (auto pMsg = TZK::NETWORK::TzkHttpTaskQueue::Instance()->TryPop()) {
        auto* pRequest = dynamic_cast<TZK::P2P::TzkPeerPieceRequestMsg*>(pMsg.get());
        EXPECT_NE(pRequest, nullptr);
        if (pRequest != nullptr) {
            // release moves ownership from pMsg into the vector. A message of another type fails
            // the expectation and is freed by pMsg at the end of that iteration.
            pMsg.release();
            requests.emplace_back(pRequest);
        }
    }
    return requests;
}

} // namespace torrenttest
