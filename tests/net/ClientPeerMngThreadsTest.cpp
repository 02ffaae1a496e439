/*
 * Runs four threads against one registry, each performing 2000 mixed calls on the same 40 peer
 * ids. The calls are: tracker listings, incoming contacts with their files, per-file walks that
 * update piece counts and hole attempts, disconnects with hole failures, and address lookups that
 * may miss. After the joins, every peer that has an address must still be found under that
 * address, so no interleaving may leave the address index pointing at the wrong peer.
 */
#include "core/TzkExceptions.h"
#include "net/peers/GP2PClientPeerMng.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace TZK::P2P;
using TZK::CORE::TzkDigest;
using TZK::CPEER::TzkFileId;
using TZK::NETWORK::TzkNetAddress;

// Only the first byte is n and the rest are zero, so ids 1 to 40 differ and Id(0) is the
// registry's own.
TzkDigest Id(uint8_t n) {
    uint8_t bytes[TzkDigest::kBytes] = {n};
    return TzkDigest(bytes);
}

// Each peer has an address of its own, so the address index must always lead back to it.
TzkNetAddress AddressOf(uint8_t n) {
    // The port is n, so each of the 40 peers has an address that no other peer uses.
    return TzkNetAddress(0x0100000A, static_cast<uint16_t>(n));
}

TEST(ClientPeerMngThreads, HandlersHolePunchersAndTorrentsShareTheRegistry) {
    GP2PClientPeerMng mng(Id(0));
    const TzkFileId file("0123456789abcdef0123456789abcdef");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // n runs from 1 to 40 and the operation comes from (i + t) % 5, so threads hit the
                // same peers with different calls. For example, at i = 0 thread 0 lists peer 1,
                // while thread 1 enters peer 14 as incoming.
                const auto n = static_cast<uint8_t>(1 + (i * 7 + t * 13) % 40);
                switch ((i + t) % 5) {
                case 0: {
                    TzkPeerRecord record;
                    record.m_PeerId = Id(n);
                    record.m_FirstAddress = AddressOf(n);
                    bool isNew = false;
                    mng.EnterListedPeer(record, file, PEER_ORIGIN_TRACKER_LIST, isNew);
                    break;
                }
                case 1:
                    if (auto peer = mng.EnterIncomingPeer(Id(n), AddressOf(n))) {
                        mng.AddPeerFileId(file, peer);
                    }
                    break;
                case 2:
                    for (const auto& peer : mng.GetPeersOfFile(file)) {
                        peer->SetPieceCount(file, static_cast<uint32_t>(i));
                        peer->AddHoleAttempt();
                    }
                    break;
                case 3:
                    mng.SetClientPeerState(AddressOf(n), PEER_STATE_DISCONNECTED);
                    mng.RecordHoleFailure(Id(n));
                    break;
                default:
                    try {
                        // The peer may not exist yet, or may have been removed, so a miss is
                        // expected and swallowed.
                        mng.GetClientPeerByAddress(AddressOf(n))->GetFileInfoState(file);
                    } catch (const invalid_client_peer_address&) {
                    }
                    if (i % 50 == 0) {
                        mng.RemoveClientPeer(Id(n));
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The invariant checked after all threads end: each assigned first address leads back to the
    // peer that holds it.
    for (const auto& peer : mng.GetAllPeers()) {
        const TzkNetAddress address = peer->GetFirstAddress();
        if (!address.IsUnassigned()) {
            EXPECT_EQ(mng.GetClientPeerByAddress(address), peer);
        }
    }
}

} // namespace
