/*
 * Keeps two tables of download records under one mutex: m_Created holds a weak pointer to every
 * record this manager made, keyed by its address, and m_DownFiles holds the records entered under
 * their file keys. CreateP2PDownFile only notes a new record in m_Created, so AddP2PDownFile must
 * enter it before any lookup by key finds it. DestroyP2PDOWFile accepts only records still alive
 * in m_Created. The cross-file questions copy pointers out under the lock and then work on each
 * record after releasing it, so no record's own lock is taken while the manager's lock is held.
 */
#include "storage/GP2PDownFileMng.h"

#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "net/messages/TzkNatType.h"
#include "net/peers/GP2PClientPeerMng.h"

#include <algorithm>
#include <new>

namespace TZK::P2P {

using CORE::WriteLog;
using Lock = std::lock_guard<std::mutex>;

namespace {

// The log text written when a file key has no record in m_DownFiles.
constexpr const char* kNoDownFile = "无法从DownFile管理获取文件对应的DownFile";

// Example: a symmetric asker with a cone peer gets false, and so does an asker of any type other
// than cone, open or symmetric, whatever the peer's type.
bool NatAdmits(uint16_t nAsker, uint16_t nPeer) {
    using namespace NETWORK;
    if (nAsker == NAT_TYPE_CONE || nAsker == NAT_TYPE_NONE) {
        return nPeer == NAT_TYPE_CONE || nPeer == NAT_TYPE_NONE;
    }
    return nAsker == NAT_TYPE_SYMMETRIC && nPeer == NAT_TYPE_NONE;
}

} // namespace

// The registry passed to the constructor wins; without one, the process-wide instance is looked up
// again on every call.
GP2PClientPeerMng* GP2PDownFileMng::Peers() const {
    return m_pPeers != nullptr ? m_pPeers : GP2PClientPeerMng::Instance();
}

// The address must be in m_Created and its weak pointer must still lock to this very object; an
// expired entry locks to null, so a record made elsewhere at a reused address is refused.
bool GP2PDownFileMng::IsCreatedLocked(const DownFilePtr& pDownFile) const {
    if (!pDownFile) {
        return false;
    }
    const auto it = m_Created.find(pDownFile.get());
    return it != m_Created.end() && it->second.lock() == pDownFile;
}

GP2PDownFileMng::DownFilePtr
GP2PDownFileMng::CreateP2PDownFile(const CPEER::TzkFileDescription& file,
                                   const std::vector<uint8_t>& pieceMap) {
    // The length is checked before anything is allocated, and it throws the same error as an
    // allocation failure.
    if (pieceMap.size() != file.m_nPieceCount) {
        throw create_p2p_down_file_error();
    }
    // Only std::bad_alloc is turned into create_p2p_down_file_error; any other exception passes
    // through unchanged.
    try {
        const CORE::TzkDigest selfId = Peers()->GetSelfPeer()->GetPeerId();
        auto pDownFile = std::make_shared<GP2PDownFile>(file.m_fileKey, selfId, pieceMap);
        Lock lock(m_Lock);
        // Expired entries are pruned on each creation, so m_Created holds only live records plus
        // those destroyed since the last creation.
        for (auto it = m_Created.begin(); it != m_Created.end();) {
            it = it->second.expired() ? m_Created.erase(it) : std::next(it);
        }
        // The record is not entered under its file key here; AddP2PDownFile does that.
        m_Created[pDownFile.get()] = pDownFile;
        return pDownFile;
    } catch (const std::bad_alloc&) {
        throw create_p2p_down_file_error();
    }
}

void GP2PDownFileMng::DestroyP2PDOWFile(const DownFilePtr& pDownFile) {
    const char* szName = "TZK::P2P::GP2PDownFileMng::DestroyP2PDOWFile";
    Lock lock(m_Lock);
    if (!IsCreatedLocked(pDownFile)) {
        throw invalid_p2p_down_file();
    }
    // The key reference stays valid for the rest of the call because the caller's shared pointer
    // keeps the record alive.
    const CPEER::TzkFileId& key = pDownFile->GetFileKey();
    WriteLog("%s,Delete File ,FileId=%s", szName, key.GetText());
    // Only this record's own entry goes; a newer record under the same key stays.
    const auto it = m_DownFiles.find(key);
    if (it != m_DownFiles.end() && it->second == pDownFile) {
        m_DownFiles.erase(it);
        WriteLog("%s,Delete File is Succeed, FileId=%s", szName, key.GetText());
    } else {
        WriteLog("%s,Delete File is Failed, FileId=%s", szName, key.GetText());
    }
    // Once this entry is gone, a second destroy of the same record throws invalid_p2p_down_file.
    m_Created.erase(pDownFile.get());
}

bool GP2PDownFileMng::AddP2PDownFile(const DownFilePtr& pDownFile) {
    if (!pDownFile) {
        return false;
    }
    Lock lock(m_Lock);
    // emplace leaves an existing entry untouched, so a second record with the same key is not
    // entered.
    return m_DownFiles.emplace(pDownFile->GetFileKey(), pDownFile).second;
}

bool GP2PDownFileMng::DelP2PDOWFile(const CPEER::TzkFileId& key) {
    Lock lock(m_Lock);
    // The entry is erased by key, whichever record it holds; m_Created is left alone, so that
    // record can still be destroyed later.
    return m_DownFiles.erase(key) != 0;
}

void GP2PDownFileMng::ClearP2PDownFiles() {
    Lock lock(m_Lock);
    m_DownFiles.clear();
}

bool GP2PDownFileMng::HasP2PDownFile(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    return m_DownFiles.count(key) != 0;
}

bool GP2PDownFileMng::GetDownFile(const CPEER::TzkFileId& key, DownFilePtr& pDownFile) const {
    Lock lock(m_Lock);
    const auto it = m_DownFiles.find(key);
    if (it == m_DownFiles.end()) {
        return false;
    }
    pDownFile = it->second;
    return true;
}

std::vector<GP2PDownFileMng::DownFilePtr> GP2PDownFileMng::GetDownFileList() const {
    Lock lock(m_Lock);
    std::vector<DownFilePtr> list;
    list.reserve(m_DownFiles.size());
    for (const auto& entry : m_DownFiles) {
        list.push_back(entry.second);
    }
    return list;
}

uint32_t GP2PDownFileMng::CountPresent(const uint8_t* pMap, size_t nLength) {
    // A null map counts 0 whatever nLength is given.
    return pMap == nullptr ? 0 : uint32_t(std::count(pMap, pMap + nLength, uint8_t('1')));
}

uint32_t GP2PDownFileMng::CountCheckReady() const {
    uint32_t nReady = 0;
    // Works on a copy of the table, so each IsAwaitingCheck takes only its record's own lock.
    for (const DownFilePtr& pDownFile : GetDownFileList()) {
        nReady += pDownFile->IsAwaitingCheck() ? 1 : 0;
    }
    return nReady;
}

bool GP2PDownFileMng::GetRequestPeersList(const CPEER::TzkFileId& key, size_t n,
                                          uint16_t nAskerNatType,
                                          std::vector<TzkPeerRecord>& peers) const {
    DownFilePtr pDownFile;
    if (!GetDownFile(key, pDownFile)) {
        WriteLog("%s | %s,fileId=%s", "TZK::P2P::GP2PDownFileMng::GetRequestPeersList", kNoDownFile,
                 key.GetText());
        return false;
    }
    GP2PClientPeerMng* pPeers = Peers();
    // Results are appended without clearing peers. Ids the client registry no longer knows are
    // logged and skipped, and the NAT filter may drop more, so fewer than n records can be added
    // while the call still returns true.
    for (const CORE::TzkDigest& peerId : pDownFile->GetFewestPiecePeers(n)) {
        GP2PClientPeerMng::PeerPtr pPeer;
        if (!pPeers->FindClientPeer(peerId, pPeer)) {
            WriteLog("%s error=%s", "TZK::P2P::GP2PDownFileMng::GetRequestPeersList",
                     invalid_client_peer_id().what());
            continue;
        }
        if (NatAdmits(nAskerNatType, pPeer->GetNatType())) {
            peers.push_back(pPeer->GetPeerRecord());
        }
    }
    return true;
}

void GP2PDownFileMng::ClearUselessPeer(const CPEER::TzkFileId& key) {
    DownFilePtr pDownFile;
    if (!GetDownFile(key, pDownFile)) {
        WriteLog("%s | %s,FileId=%s", "TZK::P2P::GP2PDownFileMng::ClearUselessPeer", kNoDownFile,
                 key.GetText());
        return;
    }
    // When no record exists for the key, the call only writes a log line and changes nothing.
    pDownFile->TrimPeers();
}

} // namespace TZK::P2P
