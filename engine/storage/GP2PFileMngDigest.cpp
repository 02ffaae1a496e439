#include "storage/GP2PFileMng.h"

#include <algorithm>
#include <chrono>

namespace TZK::P2P {

namespace {

// The digest thread looks every 20 ms while files download: a wait this long without a pass
// means it is stuck or stopping.
constexpr std::chrono::seconds kAwaitPass{1};
constexpr int kStalledPasses = 3;
// A rest of a file this small takes the check less time to hash than a wait for a pass.
constexpr uint64_t kCheckHashesItself = 4 << 20;
// How often a waiting final check looks at its stop flag.
constexpr std::chrono::milliseconds kStopLook{50};

} // namespace

GP2PDigestPass GP2PFileMng::DigestPass(std::vector<GP2PDigestStep>& steps) {
    std::vector<FilePtr> files;
    {
        // Only the pointers under the registry lock: each file's own lock is taken after it.
        std::lock_guard<std::mutex> lock(m_FileLock);
        files.reserve(m_Files.size());
        for (const auto& entry : m_Files) {
            files.push_back(entry.second);
        }
    }
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const FilePtr& pFile) { return !pFile->WantsReadBackDigest(); }),
                files.end());
    if (files.empty()) {
        return GP2PDigestPass::Idle;
    }
    std::vector<GP2PFile*> ready;
    size_t nUnfinished = 0;
    bool bNoWait = false;
    for (const FilePtr& pFile : files) {
        // A file in its final check holds its digest: the pass leaves it alone.
        const auto backlog = pFile->GetReadBackBacklog(kDigestBacklog, false);
        if (!backlog || backlog->m_nUnhashed == 0) {
            continue;
        }
        ++nUnfinished;
        if (backlog->m_nReady >= kDigestStretch || backlog->EndsFile()) {
            ready.push_back(pFile.get());
            bNoWait = bNoWait || backlog->EndsFile() || backlog->m_nReady >= kDigestBacklog;
        }
    }
    if (ready.empty() || (!bNoWait && ready.size() < std::min(kDigestLanes, nUnfinished))) {
        return GP2PDigestPass::Waiting;
    }
    if (steps.size() < kDigestLanes) {
        steps.resize(kDigestLanes);
    }
    bool bHashed = false;
    auto next = ready.begin();
    while (next != ready.end() && !m_bQuit.load()) {
        std::vector<GP2PFile*> begun;
        for (; next != ready.end() && begun.size() < kDigestLanes; ++next) {
            if ((*next)->BeginDigestStep(steps[begun.size()], kDigestStretch, false)) {
                begun.push_back(*next);
            }
        }
        if (begun.empty()) {
            break;
        }
        HashTogether(steps.data(), begun.size());
        for (size_t i = 0; i < begun.size(); ++i) {
            begun[i]->EndDigestStep(steps[i]);
        }
        bHashed = true;
    }
    if (!bHashed) {
        return GP2PDigestPass::Waiting;
    }
    {
        std::lock_guard<std::mutex> lock(m_DigestPassLock);
        ++m_nDigestPasses;
    }
    m_DigestPassDone.notify_all();
    return GP2PDigestPass::Hashed;
}

void GP2PFileMng::AwaitReadBackDigest(GP2PFile& file, const std::atomic<bool>* pStop) {
    const auto stopped = [pStop] { return pStop != nullptr && pStop->load(); };
    {
        std::lock_guard<std::mutex> lock(m_ThreadLock);
        if (!m_pDigesterThread || !m_pDigesterThread->IsRunning()) {
            return;
        }
        m_pDigesterThread->WakeUp();
    }
    uint64_t nPasses;
    {
        std::lock_guard<std::mutex> lock(m_DigestPassLock);
        nPasses = m_nDigestPasses;
    }
    uint64_t nUnhashed = UINT64_MAX;
    int nStalls = 0;
    while (!stopped()) {
        const auto backlog = file.GetReadBackBacklog(UINT64_MAX, true);
        // A file whose rest is not all on disk is no business of the thread: the check finds out.
        // A small rest is hashed by the check at once: the thread's next pass would come later.
        if (!backlog || !backlog->EndsFile() ||
            (nUnhashed == UINT64_MAX && backlog->m_nUnhashed <= kCheckHashesItself)) {
            return;
        }
        // Passes that leave the file alone (its reads fail, say) mean the thread cannot help.
        nStalls = backlog->m_nUnhashed < nUnhashed ? 0 : nStalls + 1;
        if (nStalls > kStalledPasses) {
            return;
        }
        nUnhashed = backlog->m_nUnhashed;
        std::unique_lock<std::mutex> lock(m_DigestPassLock);
        const auto passed = [&] { return m_nDigestPasses != nPasses || m_bQuit.load(); };
        const auto deadline = std::chrono::steady_clock::now() + kAwaitPass;
        while (!passed() && !stopped() && std::chrono::steady_clock::now() < deadline) {
            m_DigestPassDone.wait_for(lock, kStopLook, passed);
        }
        if (!passed() || m_bQuit.load()) {
            return;
        }
        nPasses = m_nDigestPasses;
    }
}

} // namespace TZK::P2P
