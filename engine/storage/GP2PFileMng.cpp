/*
 * Keeps the table of GP2PFile objects and runs the creation and digest threads. CreateP2PFile
 * records each new file by address with a weak reference, so the other calls can refuse files it
 * did not hand out. AddP2PFile enters a file by its id, also queues it while it is pre-allocating,
 * then wakes the threads; CreatePass is the creation thread's work. Three mutexes guard the file
 * tables, the queue and the thread slots, and no method here holds two of them at once.
 */
#include "storage/GP2PFileMng.h"

#include "core/TzkExceptions.h"
#include "core/TzkThread.h"
#include "storage/CFileCreater.h"
#include "storage/CFileDigester.h"

#include <new>
#include <vector>

namespace TZK::P2P {

using Lock = std::lock_guard<std::mutex>;

// m_bQuit goes first so StartThread will not start a thread again and a running CreatePass stops
// between files; the threads are joined before the tables are emptied.
GP2PFileMng::~GP2PFileMng() {
    m_bQuit.store(true);
    StopCreater();
    StopDigester();
    ClearTables();
}

// Caller holds m_FileLock. The weak pointer must lock to this very object, so an expired entry
// left at a reused address does not vouch for a different file.
bool GP2PFileMng::IsCreatedLocked(const FilePtr& pFile) const {
    if (!pFile) {
        return false;
    }
    const auto it = m_Created.find(pFile.get());
    return it != m_Created.end() && it->second.lock() == pFile;
}

GP2PFileMng::FilePtr GP2PFileMng::CreateP2PFile() {
    try {
        auto pFile = std::make_shared<GP2PFile>();
        Lock lock(m_FileLock);
        // Expired entries are pruned on every creation, so m_Created does not keep growing with
        // files whose last owner is gone.
        for (auto it = m_Created.begin(); it != m_Created.end();) {
            it = it->second.expired() ? m_Created.erase(it) : std::next(it);
        }
        m_Created[pFile.get()] = pFile;
        return pFile;
    } catch (const std::bad_alloc&) {
        throw create_p2p_file_error();
    }
}

void GP2PFileMng::DeleteP2PFile(const FilePtr& pFile) {
    {
        Lock lock(m_FileLock);
        if (!IsCreatedLocked(pFile)) {
            throw invalid_p2p_file();
        }
        const auto it = m_Files.find(pFile->GetFileId());
        // Erased only if the table holds this object: a different file under the same id keeps its
        // slot.
        if (it != m_Files.end() && it->second == pFile) {
            m_Files.erase(it);
        }
        m_Created.erase(pFile.get());
    }
    // Cancel runs with no manager lock held; the queue entry then goes only if it is still this
    // file.
    pFile->Cancel();
    Lock lock(m_QueueLock);
    const auto queued = m_CreateQueue.find(pFile->GetFileId());
    if (queued != m_CreateQueue.end() && queued->second == pFile) {
        m_CreateQueue.erase(queued);
    }
}

bool GP2PFileMng::AddP2PFile(const FilePtr& pFile) {
    {
        Lock lock(m_FileLock);
        if (!IsCreatedLocked(pFile)) {
            throw invalid_p2p_file();
        }
        // emplace never replaces: a second file with a taken id is refused and the first stays.
        if (!m_Files.emplace(pFile->GetFileId(), pFile).second) {
            return false;
        }
    }
    if (pFile->GetCreateStatus() == P2PFILE_CREATE_ALLOCATING) {
        Lock lock(m_QueueLock);
        m_CreateQueue[pFile->GetFileId()] = pFile;
    }
    // The threads may not run yet; their first passes find the file anyway.
    Lock lock(m_ThreadLock);
    // Only a pre-allocating file gives the creation thread work; the digest thread is woken for
    // every added file.
    if (m_pCreaterThread && pFile->GetCreateStatus() == P2PFILE_CREATE_ALLOCATING) {
        m_pCreaterThread->WakeUp();
    }
    if (m_pDigesterThread) {
        m_pDigesterThread->WakeUp();
    }
    return true;
}

// Unlike DeleteP2PFile, this drops whatever file holds the key, with no created check and without
// cancelling it.
bool GP2PFileMng::RemoveP2PFile(const CPEER::TzkFileId& key) {
    {
        Lock lock(m_QueueLock);
        m_CreateQueue.erase(key);
    }
    Lock lock(m_FileLock);
    return m_Files.erase(key) != 0;
}

void GP2PFileMng::ClearP2PFiles() {
    ClearTables();
}

void GP2PFileMng::ClearTables() {
    {
        Lock lock(m_QueueLock);
        m_CreateQueue.clear();
    }
    Lock lock(m_FileLock);
    m_Files.clear();
}

bool GP2PFileMng::HasP2PFile(const CPEER::TzkFileId& key) const {
    Lock lock(m_FileLock);
    return m_Files.count(key) != 0;
}

bool GP2PFileMng::FindP2PFile(const CPEER::TzkFileId& key, FilePtr& pFile) const {
    Lock lock(m_FileLock);
    const auto it = m_Files.find(key);
    if (it == m_Files.end()) {
        return false;
    }
    pFile = it->second;
    return true;
}

GP2PFileMng::FilePtr GP2PFileMng::GetP2PFile(const CPEER::TzkFileId& key) const {
    FilePtr pFile;
    if (!FindP2PFile(key, pFile)) {
        throw invalid_p2p_file();
    }
    return pFile;
}

template <typename Body> void GP2PFileMng::StartThread(std::unique_ptr<CORE::TzkThread>& pThread) {
    Lock lock(m_ThreadLock);
    // A second start, or one after the destructor set m_bQuit, does nothing.
    if (pThread || m_bQuit.load()) {
        return;
    }
    auto pRun = std::make_unique<Body>(this);
    Body* pBody = pRun.get();
    pThread = std::make_unique<CORE::TzkThread>(std::move(pRun));
    pBody->SetThread(pThread.get());
    pThread->Start();
}

void GP2PFileMng::StopThread(std::unique_ptr<CORE::TzkThread>& pSlot) {
    std::unique_ptr<CORE::TzkThread> pThread;
    {
        Lock lock(m_ThreadLock);
        // The slot is emptied under the lock, so IsCreaterRunning and AddP2PFile see no thread
        // while it is being stopped.
        pThread = std::move(pSlot);
    }
    // Stop joins the body, which may be in a pass that takes the queue lock: no lock held here.
    if (pThread) {
        pThread->Stop();
    }
}

void GP2PFileMng::StartCreater() {
    StartThread<CFileCreater>(m_pCreaterThread);
}

void GP2PFileMng::StopCreater() {
    StopThread(m_pCreaterThread);
}

void GP2PFileMng::StartDigester() {
    StartThread<CFileDigester>(m_pDigesterThread);
}

void GP2PFileMng::StopDigester() {
    StopThread(m_pDigesterThread);
}

bool GP2PFileMng::IsCreaterRunning() const {
    Lock lock(m_ThreadLock);
    return m_pCreaterThread && m_pCreaterThread->IsRunning();
}

size_t GP2PFileMng::GetCreatingCount() const {
    Lock lock(m_QueueLock);
    return m_CreateQueue.size();
}

bool GP2PFileMng::CreatePass(const std::atomic<bool>* pStop) {
    // The copied pointers keep every file alive through the pass, even if it is deleted or removed
    // meanwhile.
    std::vector<FilePtr> files;
    {
        Lock lock(m_QueueLock);
        for (const auto& queued : m_CreateQueue) {
            files.push_back(queued.second);
        }
    }
    if (files.empty()) {
        return false;
    }
    // The steps run without the queue lock, so adding a file never waits for an allocation.
    for (const FilePtr& pFile : files) {
        if (m_bQuit.load() || (pStop != nullptr && pStop->load())) {
            break;
        }
        if (pFile->GetCreateStatus() == P2PFILE_CREATE_ALLOCATING && !pFile->IsCancelled()) {
            pFile->AllocationSpace(pStop);
        }
    }
    // A failed file leaves the queue too: its torrent sees create status 3 and gives up, and
    // the thread does not spin on it.
    Lock lock(m_QueueLock);
    // A file queued during the pass stays while it still pre-allocates and is handled next pass.
    // The pass returns true even when nothing was allocated, so the thread looks again.
    for (auto it = m_CreateQueue.begin(); it != m_CreateQueue.end();) {
        const bool bDone =
            it->second->GetCreateStatus() != P2PFILE_CREATE_ALLOCATING || it->second->IsCancelled();
        it = bDone ? m_CreateQueue.erase(it) : std::next(it);
    }
    return true;
}

} // namespace TZK::P2P
