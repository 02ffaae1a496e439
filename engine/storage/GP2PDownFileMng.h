#pragma once

#include "config/TzkFileDescription.h"
#include "config/TzkFileId.h"
#include "core/TzkInstance.h"
#include "net/messages/TzkPeerRecord.h"
#include "storage/GP2PDownFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace TZK::P2P {

class GP2PClientPeerMng;

// The registry of the download records, and the questions the session asks across files. One
// per process (Instance); tests make their own with a client-peer registry of their choice.
// Records are handed out as shared pointers; a caller keeps its record alive while it uses it.
class GP2PDownFileMng : public CORE::TzkInstance<GP2PDownFileMng> {
public:
    using DownFilePtr = std::shared_ptr<GP2PDownFile>;

    // Uses the process-wide client-peer registry (looked up when needed).
    GP2PDownFileMng() = default;
    explicit GP2PDownFileMng(GP2PClientPeerMng* pPeers) : m_pPeers(pPeers) {}
    virtual ~GP2PDownFileMng() = default;
    GP2PDownFileMng(const GP2PDownFileMng&) = delete;
    GP2PDownFileMng& operator=(const GP2PDownFileMng&) = delete;

    // A record for the file from its piece map (the file's N bytes), under this engine's peer
    // id. Throws create_p2p_down_file_error, also for a map of another length.
    virtual DownFilePtr CreateP2PDownFile(const CPEER::TzkFileDescription& file,
                                          const std::vector<uint8_t>& pieceMap);
    // Throws invalid_p2p_down_file for a record this manager did not create.
    virtual void DestroyP2PDOWFile(const DownFilePtr& pDownFile);
    // Enters the record under its file key; false when the key is taken (the first stays).
    virtual bool AddP2PDownFile(const DownFilePtr& pDownFile);
    virtual bool DelP2PDOWFile(const CPEER::TzkFileId& key);
    virtual void ClearP2PDownFiles();
    virtual bool HasP2PDownFile(const CPEER::TzkFileId& key) const;
    virtual bool GetDownFile(const CPEER::TzkFileId& key, DownFilePtr& pDownFile) const;
    // A copy of the table in key order.
    virtual std::vector<DownFilePtr> GetDownFileList() const;

    // The bytes '1' of a piece map.
    static uint32_t CountPresent(const uint8_t* pMap, size_t nLength);
    // Records that wait for their final check: complete (flag 1) and checked never or without
    // success (status 0 or 3). A record being checked, or whose check ended without its torrent,
    // does not count, so nothing wakes the check thread for it again and again.
    uint32_t CountCheckReady() const;
    // Up to n peers of the file for another engine of the given NAT type, fewest pieces first:
    // a cone or open asker gets cone and open peers, a symmetric asker only open ones, any
    // other none. False when the file has no record.
    bool GetRequestPeersList(const CPEER::TzkFileId& key, size_t n, uint16_t nAskerNatType,
                             std::vector<TzkPeerRecord>& peers) const;
    // Trims the file's peer table to its kept-peer limit.
    void ClearUselessPeer(const CPEER::TzkFileId& key);

private:
    GP2PClientPeerMng* Peers() const;
    bool IsCreatedLocked(const DownFilePtr& pDownFile) const;

    GP2PClientPeerMng* m_pPeers = nullptr;
    mutable std::mutex m_Lock;
    std::map<const GP2PDownFile*, std::weak_ptr<GP2PDownFile>> m_Created;
    std::map<CPEER::TzkFileId, DownFilePtr> m_DownFiles;
};

} // namespace TZK::P2P
