/*
 * Checks the client peer registry through its public calls. The calls cover adding and finding
 * peers by id and by address, the moves of the address index, the files each peer shares, and
 * giving up removed peers. They also cover the lost state, the difference between listed and
 * incoming entries, and the limit on failed hole runs. A fixture builds a registry whose own id is
 * all 0xEE bytes, and small helpers build ids, addresses and tracker records. The last test drives
 * a single GP2PClientPeer directly and checks its per-file counters and states.
 */
#include "core/TzkExceptions.h"
#include "net/messages/TzkNatType.h"
#include "net/peers/GP2PClientPeerMng.h"

#include <gtest/gtest.h>

namespace {

using namespace TZK::P2P;
using TZK::CORE::TzkDigest;
using TZK::CPEER::TzkFileId;
using TZK::NETWORK::TzkNetAddress;

// Builds a digest with every byte set to fill, so Id(1) and Id(2) are distinct and Id(0xEE)
// matches the registry's own id.
TzkDigest Id(uint8_t fill) {
    uint8_t bytes[TzkDigest::kBytes];
    std::fill(std::begin(bytes), std::end(bytes), fill);
    return TzkDigest(bytes);
}

// The result of Parse is ignored; the tests pass only literal dotted addresses.
TzkNetAddress Address(const char* ip, uint16_t port) {
    TzkNetAddress address;
    TzkNetAddress::Parse(ip, port, address);
    return address;
}

const TzkFileId kFile("0123456789abcdef0123456789abcdef");
const TzkFileId kOtherFile("fedcba9876543210fedcba9876543210");

// The second address and the value 77 are fixed. That lets later tests see whether a refresh
// overwrote them, as with m_nValue set to 5, or kept them.
TzkPeerRecord Record(uint8_t fill, const TzkNetAddress& first, uint16_t natType) {
    TzkPeerRecord record;
    record.m_FirstAddress = first;
    record.m_SecondAddress = Address("192.168.0.9", 7000);
    record.m_PeerId = Id(fill);
    record.m_nValue = 77;
    record.m_nNatType = natType;
    return record;
}

// Returns the what() text of an Exception, or "nothing thrown" when the action returns normally,
// so a missing throw shows up as a text mismatch. An exception of any other type escapes and fails
// the test.
template <typename Exception> std::string ThrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

class ClientPeerMng : public ::testing::Test {
protected:
    GP2PClientPeerMng m_mng{Id(0xEE)};
};

// The own entry exists from construction, is not counted among GetAllPeers, and has no reachable
// address until one is set.
TEST_F(ClientPeerMng, OwnEntryCarriesThisEnginesIdAndIsNoPeer) {
    const auto self = m_mng.GetSelfPeer();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetPeerId(), Id(0xEE));
    EXPECT_STREQ(self->GetPeerId().GetText(), "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE");
    EXPECT_TRUE(m_mng.GetAllPeers().empty());
    EXPECT_TRUE(self->GetReachableAddress().IsUnassigned());
}

// Every throwing lookup for an unknown id or address carries a fixed text. FindClientPeer is the
// non-throwing form: it returns false and leaves the pointer null.
TEST_F(ClientPeerMng, LookupsThatMissThrowWithTheirTexts) {
    EXPECT_EQ(ThrownText<invalid_client_peer_id>([&] { m_mng.GetClientPeerById(Id(1)); }),
              "Client peer id is not exist!");
    EXPECT_EQ(ThrownText<invalid_client_peer_address>(
                  [&] { m_mng.GetClientPeerByAddress(Address("10.0.0.1", 1)); }),
              "Client peer address is not exist!");
    EXPECT_EQ(ThrownText<invalid_client_peer_id>(
                  [&] { m_mng.SetClientPeerAddress(Id(1), Address("10.0.0.1", 1)); }),
              "Client peer id is not exist!");
    GP2PClientPeerMng::PeerPtr peer;
    EXPECT_FALSE(m_mng.FindClientPeer(Id(1), peer));
    EXPECT_EQ(peer, nullptr);
}

// Adding an id twice returns the same entry rather than a second one. SetClientPeerAddress moves
// the address index, so after the move only the newer address finds the peer and the old one
// throws.
TEST_F(ClientPeerMng, AddedPeerIsFoundByIdAndThenByTheAddressItMovesTo) {
    const auto added = m_mng.AddClientPeer(Id(1));
    EXPECT_EQ(m_mng.AddClientPeer(Id(1)), added);
    EXPECT_EQ(m_mng.GetClientPeerById(Id(1)), added);
    GP2PClientPeerMng::PeerPtr found;
    EXPECT_TRUE(m_mng.FindClientPeer(Id(1), found));
    EXPECT_EQ(found, added);
    EXPECT_EQ(added->GetPeerKind(), PEER_KIND_PEER);
    EXPECT_TRUE(added->GetFirstAddress().IsUnassigned());

    const TzkNetAddress first = Address("10.0.0.1", 1000);
    const TzkNetAddress moved = Address("10.0.0.2", 2000);
    m_mng.SetClientPeerAddress(Id(1), first);
    EXPECT_EQ(m_mng.GetClientPeerByAddress(first), added);
    m_mng.SetClientPeerAddress(Id(1), moved);
    EXPECT_EQ(m_mng.GetClientPeerByAddress(moved), added);
    EXPECT_EQ(added->GetFirstAddress(), moved);
    EXPECT_THROW(m_mng.GetClientPeerByAddress(first), invalid_client_peer_address);
}

// The address index keeps one owner per address, the last peer to take it. Removing the earlier
// owner must look at who owns the address now before erasing it.
TEST_F(ClientPeerMng, AnAddressBelongsToThePeerThatTookItLast) {
    const TzkNetAddress shared = Address("10.0.0.1", 1000);
    m_mng.AddClientPeer(Id(1));
    m_mng.AddClientPeer(Id(2));
    m_mng.SetClientPeerAddress(Id(1), shared);
    m_mng.SetClientPeerAddress(Id(2), shared);
    EXPECT_EQ(m_mng.GetClientPeerByAddress(shared)->GetPeerId(), Id(2));
    m_mng.RemoveClientPeer(Id(1)); // must not drop the address of peer 2
    EXPECT_EQ(m_mng.GetClientPeerByAddress(shared)->GetPeerId(), Id(2));
}

// AddPeerFileId returns true only the first time a given peer and file are paired.
// GetPeerCountOfFile counts peers, so two peers on kFile give 2. RemoveFileFromPeers clears one
// file from every peer and leaves their other files in place.
TEST_F(ClientPeerMng, ASharedFileIsNewOnlyOnce) {
    const auto peer = m_mng.AddClientPeer(Id(1));
    EXPECT_TRUE(m_mng.AddPeerFileId(kFile, peer));
    EXPECT_FALSE(m_mng.AddPeerFileId(kFile, peer)); // no second piece-map request
    EXPECT_TRUE(m_mng.AddPeerFileId(kOtherFile, peer));
    m_mng.AddPeerFileId(kFile, m_mng.AddClientPeer(Id(2)));

    EXPECT_EQ(m_mng.GetPeerCountOfFile(kFile), 2u);
    EXPECT_EQ(m_mng.GetPeersOfFile(kOtherFile), std::vector<GP2PClientPeerMng::PeerPtr>{peer});
    m_mng.RemoveFileFromPeers(kFile);
    EXPECT_EQ(m_mng.GetPeerCountOfFile(kFile), 0u);
    EXPECT_TRUE(peer->SharesFile(kOtherFile));
}

// Removal erases the peer from the id index, the address index and the file listings, and marks
// its id as given up. A later listing of that id is refused with nullptr and isNew false. The
// entry is shared, so the pointer held here stays valid.
TEST_F(ClientPeerMng, RemovedPeerIsGivenUpAndItsListingsIgnored) {
    bool isNew = false;
    const auto peer = m_mng.EnterListedPeer(Record(1, Address("10.0.0.1", 1), 10), kFile,
                                            PEER_ORIGIN_TRACKER_LIST, isNew);
    m_mng.RemoveClientPeer(Id(1));
    EXPECT_TRUE(m_mng.IsGivenUp(Id(1)));
    EXPECT_THROW(m_mng.GetClientPeerById(Id(1)), invalid_client_peer_id);
    EXPECT_THROW(m_mng.GetClientPeerByAddress(Address("10.0.0.1", 1)), invalid_client_peer_address);
    EXPECT_EQ(m_mng.GetPeerCountOfFile(kFile), 0u);
    EXPECT_EQ(m_mng.EnterListedPeer(Record(1, Address("10.0.0.1", 1), 10), kFile,
                                    PEER_ORIGIN_TRACKER_LIST, isNew),
              nullptr);
    EXPECT_FALSE(isNew);
    // A thread that still holds the entry keeps using it.
    EXPECT_EQ(peer->GetValue(), 77u);
}

// A disconnect reported by address turns the peer LOST and resets the file info of every file to
// NOT_ASKED. A later connect does not undo LOST. Removing a lost peer does not mark it given up,
// unlike the listed peer above. Once it is gone, a state change for its address finds nothing and
// returns nullptr.
TEST_F(ClientPeerMng, LostPeerStaysLostAndIsNotGivenUp) {
    const TzkNetAddress address = Address("10.0.0.1", 1);
    const auto peer = m_mng.AddClientPeer(Id(1));
    m_mng.SetClientPeerAddress(Id(1), address);
    peer->SetFileInfoState(kFile, FILE_INFO_RECEIVED);
    peer->SetFileInfoState(kOtherFile, FILE_INFO_RECEIVED);

    EXPECT_EQ(m_mng.SetClientPeerState(address, PEER_STATE_DISCONNECTED), peer);
    EXPECT_EQ(peer->GetPeerKind(), PEER_KIND_LOST);
    EXPECT_EQ(peer->GetFileInfoState(kFile), FILE_INFO_NOT_ASKED);
    EXPECT_EQ(peer->GetFileInfoState(kOtherFile), FILE_INFO_NOT_ASKED);
    peer->SetConnectState(PEER_STATE_CONNECTED);
    EXPECT_EQ(peer->GetPeerKind(), PEER_KIND_LOST);

    m_mng.RemoveClientPeer(Id(1));
    EXPECT_FALSE(m_mng.IsGivenUp(Id(1)));
    EXPECT_EQ(m_mng.SetClientPeerState(address, PEER_STATE_CONNECTED), nullptr);
}

// The first listing creates the entry as LISTED with the given origin, no incoming count and the
// record's NAT type; raw type 10 reads back as NAT_TYPE_CONE. A second listing of the same id
// refreshes the value, the NAT type and the address, and adds the new file. It keeps the connect
// state and the first origin, and the old address stops resolving.
TEST_F(ClientPeerMng, ListedPeerIsEnteredOnceAndRefreshedAfterwards) {
    bool isNew = false;
    const auto peer = m_mng.EnterListedPeer(Record(1, Address("10.0.0.1", 1), 10), kFile,
                                            PEER_ORIGIN_PEER_LIST, isNew);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(peer->GetConnectState(), PEER_STATE_LISTED);
    EXPECT_EQ(peer->GetOrigin(), PEER_ORIGIN_PEER_LIST);
    EXPECT_EQ(peer->GetIncoming(), 0u);
    EXPECT_EQ(peer->GetNatType(), TZK::NETWORK::NAT_TYPE_CONE);
    EXPECT_EQ(peer->GetSecondAddress(), Address("192.168.0.9", 7000));
    EXPECT_EQ(peer->GetFileInfoState(kFile), FILE_INFO_NOT_ASKED);
    EXPECT_TRUE(peer->SharesFile(kFile));

    peer->SetConnectState(PEER_STATE_CONNECTED);
    TzkPeerRecord refreshed = Record(1, Address("10.0.0.9", 9), 12);
    refreshed.m_nValue = 5;
    EXPECT_EQ(m_mng.EnterListedPeer(refreshed, kOtherFile, PEER_ORIGIN_TRACKER_LIST, isNew), peer);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(peer->GetConnectState(), PEER_STATE_CONNECTED);
    EXPECT_EQ(peer->GetOrigin(), PEER_ORIGIN_PEER_LIST);
    EXPECT_EQ(peer->GetValue(), 5u);
    EXPECT_EQ(peer->GetNatType(), TZK::NETWORK::NAT_TYPE_NONE);
    EXPECT_EQ(m_mng.GetClientPeerByAddress(Address("10.0.0.9", 9)), peer);
    EXPECT_THROW(m_mng.GetClientPeerByAddress(Address("10.0.0.1", 1)), invalid_client_peer_address);
    EXPECT_TRUE(peer->SharesFile(kOtherFile));
    const TzkPeerRecord record = peer->GetPeerRecord();
    EXPECT_EQ(record.m_PeerId, Id(1));
    EXPECT_EQ(record.m_FirstAddress, Address("10.0.0.9", 9));
}

// A peer first heard from is entered as INCOMING, with an incoming count of 1, already CONNECTED,
// and indexed under the sender's address. The two later calls show that a repeat contact changes
// the address and state only when the peer is not already DIRECT.
TEST_F(ClientPeerMng, PeerThatContactsFirstIsIncomingAndConnected) {
    const TzkNetAddress from = Address("10.0.0.3", 3);
    const auto peer = m_mng.EnterIncomingPeer(Id(3), from);
    EXPECT_EQ(peer->GetOrigin(), PEER_ORIGIN_INCOMING);
    EXPECT_EQ(peer->GetIncoming(), 1u);
    EXPECT_EQ(peer->GetConnectState(), PEER_STATE_CONNECTED);
    EXPECT_EQ(m_mng.GetClientPeerByAddress(from), peer);

    // Already reached directly: the address it was reached under stays.
    peer->SetConnectState(PEER_STATE_DIRECT);
    EXPECT_EQ(m_mng.EnterIncomingPeer(Id(3), Address("10.0.0.4", 4)), peer);
    EXPECT_EQ(peer->GetFirstAddress(), from);
    EXPECT_EQ(peer->GetConnectState(), PEER_STATE_DIRECT);

    // Known but not connected: takes the sender's address and counts as connected.
    peer->SetConnectState(PEER_STATE_LISTED);
    m_mng.EnterIncomingPeer(Id(3), Address("10.0.0.4", 4));
    EXPECT_EQ(peer->GetFirstAddress(), Address("10.0.0.4", 4));
    EXPECT_EQ(peer->GetConnectState(), PEER_STATE_CONNECTED);
}

// For a NAT peer, each failure is counted, and the calls return false while the count is at most
// MAX_HOLE_FAILURES, which five failures reach. The sixth failure in a row returns true and gives
// the peer up. HoleSucceeded sets the count back to 0, so the runs before it do not add up.
TEST_F(ClientPeerMng, NattedPeerIsRemovedAtItsSixthFailedHoleRunInARow) {
    bool isNew = false;
    m_mng.EnterListedPeer(Record(1, Address("10.0.0.1", 1), TZK::NETWORK::NAT_TYPE_CONE), kFile,
                          PEER_ORIGIN_TRACKER_LIST, isNew);
    const auto peer = m_mng.GetClientPeerById(Id(1));
    for (int run = 1; run <= 5; ++run) {
        EXPECT_FALSE(m_mng.RecordHoleFailure(Id(1))) << run;
    }
    peer->HoleSucceeded(PEER_STATE_CONNECTED); // a success in between starts the count again
    EXPECT_EQ(peer->GetHoleFailures(), 0);
    for (int run = 1; run <= 5; ++run) {
        EXPECT_FALSE(m_mng.RecordHoleFailure(Id(1))) << run;
    }
    EXPECT_EQ(peer->GetHoleFailures(), GP2PClientPeer::MAX_HOLE_FAILURES);
    EXPECT_TRUE(m_mng.RecordHoleFailure(Id(1)));
    EXPECT_TRUE(m_mng.IsGivenUp(Id(1)));
    EXPECT_FALSE(m_mng.RecordHoleFailure(Id(1))); // gone: nothing more to count
}

// Without NAT the failures are still counted, here to 20, but the limit never removes the peer.
TEST_F(ClientPeerMng, PeerWithoutNatIsNeverRemovedByTheRunLimit) {
    bool isNew = false;
    m_mng.EnterListedPeer(Record(1, Address("10.0.0.1", 1), TZK::NETWORK::NAT_TYPE_NONE), kFile,
                          PEER_ORIGIN_TRACKER_LIST, isNew);
    for (int run = 1; run <= 20; ++run) {
        EXPECT_FALSE(m_mng.RecordHoleFailure(Id(1))) << run;
    }
    EXPECT_EQ(m_mng.GetClientPeerById(Id(1))->GetHoleFailures(), 20);
}

// Piece counts are kept per file; the last set wins and an unknown file reads 0. AddFileInfoKey
// adds NOT_ASKED only for a file not yet present, while ResetFileInfoStates sets every state back
// to NOT_ASKED. HoleSucceeded both clears the attempt count and sets the connect state it is
// given.
TEST(ClientPeer, KeepsPieceCountsAndFileInfoStatesPerFile) {
    GP2PClientPeer peer(Id(1));
    EXPECT_EQ(peer.GetPieceCount(kFile), 0u);
    peer.SetPieceCount(kFile, 12);
    peer.SetPieceCount(kFile, 40);
    EXPECT_EQ(peer.GetPieceCount(kFile), 40u);
    EXPECT_EQ(peer.GetPieceCount(kOtherFile), 0u);

    peer.AddFileInfoKey(kFile);
    EXPECT_EQ(peer.GetFileInfoState(kFile), FILE_INFO_NOT_ASKED);
    peer.SetFileInfoState(kFile, FILE_INFO_RECEIVED);
    peer.AddFileInfoKey(kFile); // an existing state stays
    EXPECT_EQ(peer.GetFileInfoState(kFile), FILE_INFO_RECEIVED);
    peer.ResetFileInfoStates();
    EXPECT_EQ(peer.GetFileInfoState(kFile), FILE_INFO_NOT_ASKED);

    EXPECT_TRUE(peer.AddSharedFile(kFile));
    EXPECT_FALSE(peer.AddSharedFile(kFile));
    peer.RemoveSharedFile(kFile);
    EXPECT_TRUE(peer.GetSharedFiles().empty());

    peer.AddHoleAttempt();
    peer.AddHoleAttempt();
    EXPECT_EQ(peer.GetHoleAttempts(), 2);
    peer.HoleSucceeded(PEER_STATE_DIRECT);
    EXPECT_EQ(peer.GetHoleAttempts(), 0);
    EXPECT_EQ(peer.GetConnectState(), PEER_STATE_DIRECT);
}

} // namespace
