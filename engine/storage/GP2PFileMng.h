#pragma once

#include "config/TzkFileId.h"
#include "core/TzkInstance.h"
#include "core/TzkThread.h"
#include "storage/GP2PFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace TZK::P2P {

enum class GP2PDigestPass {
    Hashed,  // some file's read-back digest advanced
    Waiting, // files are downloading, none has new bytes on disk
    Idle,    // no file needs its digest advanced
};

// The registry of every file's GP2PFile, and the owner of the file-creation thread that
// pre-allocates new data files 2 MB per file and pass. One per process (Instance); tests make
// their own. Files are handed out as shared pointers and end with their last owner; a file
// deleted or removed here also leaves the creation queue and stops being pre-allocated.
class GP2PFileMng : public CORE::TzkInstance<GP2PFileMng> {
public:
    using FilePtr = std::shared_ptr<GP2PFile>;

    // The digest thread hashes this many files side by side, a stretch of each per turn.
    static constexpr size_t kDigestLanes = CORE::TzkMd5Stream::kLanes;
    // The most a file's digest waits for other files before it is hashed alone.
    static constexpr uint64_t kDigestBacklog = 32 << 20;

    GP2PFileMng() = default;
    // Stops and joins the creation thread, then empties the tables.
    virtual ~GP2PFileMng();
    GP2PFileMng(const GP2PFileMng&) = delete;
    GP2PFileMng& operator=(const GP2PFileMng&) = delete;

    // A new, unopened file (the caller opens it with NewFile). Throws create_p2p_file_error.
    virtual FilePtr CreateP2PFile();
    // Throws invalid_p2p_file for a file this manager did not create; cancels its
    // pre-allocation and forgets it.
    virtual void DeleteP2PFile(const FilePtr& pFile);
    // Enters an opened file under its file id (false when the id is taken: the first file
    // stays) and queues it for pre-allocation when it is pre-allocating. Throws
    // invalid_p2p_file for a file this manager did not create.
    virtual bool AddP2PFile(const FilePtr& pFile);
    virtual bool RemoveP2PFile(const CPEER::TzkFileId& key);
    virtual void ClearP2PFiles();
    virtual bool HasP2PFile(const CPEER::TzkFileId& key) const;
    virtual bool FindP2PFile(const CPEER::TzkFileId& key, FilePtr& pFile) const;
    // Throws invalid_p2p_file when absent.
    virtual FilePtr GetP2PFile(const CPEER::TzkFileId& key) const;

    // Starts the creation thread once; later calls do nothing.
    void StartCreater();
    // Stops and joins the creation thread (also done by the destructor).
    void StopCreater();
    bool IsCreaterRunning() const;

    // One pass of the creation thread: one AllocationSpace call for every queued file in key
    // order; finished, failed and cancelled files leave the queue. False when the queue was
    // empty (the thread then sleeps until a file is queued).
    bool CreatePass(const std::atomic<bool>* pStop);
    size_t GetCreatingCount() const;

    // The digest thread, started and stopped like the creation thread.
    void StartDigester();
    void StopDigester();
    // One pass of the digest thread: the next stretch of every file whose read-back digest can
    // advance, up to kDigestLanes files hashed side by side. Hashing in lanes costs little
    // more than one file alone, so files with a stretch on disk wait until they fill the lanes,
    // unless one of them has no more to wait for (its stretch ends the file) or has waited for
    // kDigestBacklog bytes. steps holds the buffers from one pass to the next.
    GP2PDigestPass DigestPass(std::vector<GP2PDigestStep>& steps);
    // For the final check: lets the digest thread hash the rest of a file whose pieces are all
    // on disk, side by side with the others. Returns when the digest is complete, when the file
    // has nothing on disk the thread could take, or when the thread is not running or makes no
    // pass for a while; the check then hashes what is left itself. Also returns soon after
    // *pStop (may be null) is set.
    void AwaitReadBackDigest(GP2PFile& file, const std::atomic<bool>* pStop = nullptr);

private:
    template <typename Body> void StartThread(std::unique_ptr<CORE::TzkThread>& pThread);
    void StopThread(std::unique_ptr<CORE::TzkThread>& pThread);
    bool IsCreatedLocked(const FilePtr& pFile) const;
    void ClearTables();

    std::atomic<bool> m_bQuit{false};
    mutable std::mutex m_ThreadLock;
    std::unique_ptr<CORE::TzkThread> m_pCreaterThread;
    std::unique_ptr<CORE::TzkThread> m_pDigesterThread;
    std::mutex m_DigestPassLock;
    std::condition_variable m_DigestPassDone;
    uint64_t m_nDigestPasses = 0; // passes that hashed, under m_DigestPassLock

    mutable std::mutex m_QueueLock;
    std::map<CPEER::TzkFileId, FilePtr> m_CreateQueue;

    mutable std::mutex m_FileLock; // the created set and the file table
    std::map<const GP2PFile*, std::weak_ptr<GP2PFile>> m_Created;
    std::map<CPEER::TzkFileId, FilePtr> m_Files;
};

} // namespace TZK::P2P
