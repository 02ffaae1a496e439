// The engine's exported functions. Each one catches everything: no exception crosses into the
// host, and a refused call returns the function's failure value.
#include "api/Corvane.h"

#include "api/TzkEngineContext.h"
#include "core/TzkLog.h"
#include "core/TzkTipsHandler.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "config/TzkLoadConfig.h"
#include "torrent/TzkTorrent.h"

#include <algorithm>
#include <cstring>
#include <string>

using TZK::CPEER::TzkEngineContext;
using TZK::CPEER::TzkSession;

namespace {

// Returns the body's own result. Any exception is logged and turned into `failure`, which is what
// lets the function be noexcept. For a void export the result is simply dropped.
template <typename Body>
int Guarded(int failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        TZK::CORE::WriteLog("%s , %s", "Corvane export", e.what());
    } catch (...) {
        TZK::CORE::WriteLog("%s , unknown exception", "Corvane export");
    }
    return failure;
}

// What an export may use, for its length; Release waits until the export is done with it.
TzkEngineContext::Lease EngineLease() {
    return TzkEngineContext::Instance().TakeLease();
}

// Copies a whole text into the caller's buffer, or nothing when it does not fit with a
// terminator (which is written too, for callers that did not zero their buffer).
bool CopyWholeText(const std::string& text, char* buffer, int bufferSize) {
    // The text needs size + 1 bytes. A 32-character MD5 text fits a 33-byte buffer; with 32 bytes
    // the function returns false and the buffer is left untouched.
    if (buffer == nullptr || bufferSize <= 0 ||
        static_cast<size_t>(bufferSize) < text.size() + 1) {
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

} // namespace

extern "C" {

// A null version is refused, while null paths are passed on as empty strings. Init also reports 1
// when a session already exists.
int InitDownEng(const char* clientConfigPath, const char* downloadDir, const char* localVersion) {
    return Guarded(0, [&] {
        if (localVersion == nullptr) {
            return 0;
        }
        return TzkEngineContext::Instance().Init(clientConfigPath ? clientConfigPath : "",
                                                 downloadDir ? downloadDir : "", localVersion)
                   ? 1
                   : 0;
    });
}

int SetLogDirectory(const char* folder) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        // Accepted only outside a release and without a session, that is, before Init or after a
        // finished Release. A null folder still returns 1.
        if (!lease.IsGranted() || lease.Get() != nullptr) {
            return 0;
        }
        if (folder != nullptr) {
            TZK::CORE::SetLogDirectory(folder);
        }
        return 1;
    });
}

int SetDownLoadFileDir(const char* folder) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (folder == nullptr || pSession == nullptr) {
            return 0;
        }
        return pSession->GetTorrentManager()->SetDownloadDir(folder) ? 1 : 0;
    });
}

int GetDownLoadFileDir(char* buffer, int bufferSize) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (pSession == nullptr) {
            return 0;
        }
        // Returns 0 both without a session and when the folder does not fit with its terminator.
        return CopyWholeText(pSession->GetTorrentManager()->GetDownloadDir(), buffer, bufferSize)
                   ? 1
                   : 0;
    });
}

int GetCurrentVersion(char* buffer, int bufferSize) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        // The version is copied only while a session exists, and nothing is written when it does
        // not fit with its terminator.
        if (lease.Get() != nullptr) {
            CopyWholeText(TZK::CPEER::TzkLoadConfig::Instance()->GetVersion(), buffer, bufferSize);
        }
        return 0;
    });
}

int RegStatusCallBack(StatusCallBack callback, CorvaneUserValue user) {
    return Guarded(0, [&] {
        // Needs no lease: the registration is stored at any time. The status thread took its copy
        // when Init ran, so a later change reaches only OnManagerInitState, which copies the
        // callbacks on each call.
        TzkEngineContext::Instance().SetStatusCallback(callback, user);
        return 1;
    });
}

int UnRegStatusCallBack(void) {
    // Registrations stay as they are: the status thread read them when it started.
    return 1;
}

// The same function under a second name: it changes nothing and returns 1.
int UnRegSpeedAndSizeInfoCallBack(void) __attribute__((alias("UnRegStatusCallBack")));

int RegSpeedAndSizeInfoCallBack(SpeedAndSizeInfoCallBack callback, CorvaneUserValue user) {
    return Guarded(0, [&] {
        TzkEngineContext::Instance().SetSpeedCallback(callback, user);
        return 1;
    });
}

int RegInvalidaIPInfoCallBack(InvalidaIPInfoCallBack callback, CorvaneUserValue user) {
    return Guarded(0, [&] {
        TzkEngineContext::Instance().SetInvalidSourceCallback(callback, user);
        return 1;
    });
}

int RegLoadTipsCallBack(LoadTipsCallBack callback, CorvaneUserValue user) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        // Like SetLogDirectory, this is taken only while no session exists and no release runs.
        if (!lease.IsGranted() || lease.Get() != nullptr) {
            return 0;
        }
        TZK::CORE::SetTipsCallback(callback, user);
        return 1;
    });
}

int StartWork(void) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (pSession == nullptr) {
            return 0;
        }
        pSession->StartThreads();
        return 1;
    });
}

int PauseWork(void) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        // Refused without a session or without its torrent manager. ResumeWork follows the same
        // rule.
        if (pSession == nullptr || pSession->GetTorrentManager() == nullptr) {
            return 0;
        }
        pSession->GetTorrentManager()->Pause();
        return 1;
    });
}

int ResumeWork(void) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (pSession == nullptr || pSession->GetTorrentManager() == nullptr) {
            return 0;
        }
        pSession->GetTorrentManager()->Resume();
        return 1;
    });
}

int ReleaseDownEng(void) {
    // 0 when there was no session to release.
    return Guarded(0, [&] { return TzkEngineContext::Instance().Release() ? 1 : 0; });
}

int ShowMonitorWindow(int left, int top, int minWidth, int minHeight) {
    // The diagnostic monitor window is not part of this build.
    return 0;
}

void GetCollectDataInfo(int32_t* natType, int64_t* received, int64_t* fromPeers,
                        int64_t* uploaded) {
    // Any null pointer, a missing session or an exception leaves all four outputs as they were,
    // and the caller is not told.
    Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (pSession == nullptr || natType == nullptr || received == nullptr ||
            fromPeers == nullptr || uploaded == nullptr) {
            return 0;
        }
        // The manager's counters are cast to int64_t for the host.
        const TZK::CPEER::TzkTorrent_Manager* pManager = pSession->GetTorrentManager();
        *natType = pManager->GetNatType();
        *received = static_cast<int64_t>(pManager->GetReceivedBytes());
        *fromPeers = static_cast<int64_t>(pManager->GetPeerVerifiedTotal());
        *uploaded = static_cast<int64_t>(pManager->GetUploadedTotal());
        return 1;
    });
}

int GetClientPeerID(char* buffer, int bufferSize) {
    return Guarded(0, [&] {
        if (buffer == nullptr || bufferSize <= 0) {
            return 0;
        }
        // Also without a session; a release under way is about to destroy the peer registry.
        const TzkEngineContext::Lease lease = EngineLease();
        // Only the grant matters here; the session may be null.
        if (!lease.IsGranted()) {
            return 0;
        }
        const std::string id =
            TZK::P2P::GP2PClientPeerMng::Instance()->GetSelfPeer()->GetPeerId().GetText();
        // The copy is clipped to the buffer, and the terminator is written only when room is left.
        // An id of n characters in a buffer of exactly n bytes therefore arrives unterminated, as
        // the header warns.
        const size_t count = std::min(id.size(), static_cast<size_t>(bufferSize));
        std::memcpy(buffer, id.data(), count);
        if (count < static_cast<size_t>(bufferSize)) {
            buffer[count] = '\0';
        }
        return 1;
    });
}

int GetPackageFileInfo(const char* fileName, char* md5Buffer, int md5BufferSize,
                       int64_t* fileSize) {
    return Guarded(0, [&] {
        const TzkEngineContext::Lease lease = EngineLease();
        TzkSession* pSession = lease.Get();
        if (fileName == nullptr || fileSize == nullptr || pSession == nullptr ||
            pSession->GetTorrentManager() == nullptr) {
            return 0;
        }
        // Each torrent's path is its relative folder, then '/', then its file name, or the name
        // alone when the folder is empty: "data" and "a.pak" give "data/a.pak". The comparison is
        // exact, and the first match decides the result.
        for (const auto& pTorrent : pSession->GetTorrentManager()->GetTorrents()) {
            const std::string& strDir = pTorrent->GetRelativeDir();
            const std::string strPath =
                strDir.empty() ? pTorrent->GetFileName() : strDir + "/" + pTorrent->GetFileName();
            if (strPath != fileName) {
                continue;
            }
            // The file id is copied as the MD5 text. If it does not fit, 0 is returned and
            // fileSize is not written.
            if (!CopyWholeText(pTorrent->GetFileId(), md5Buffer, md5BufferSize)) {
                return 0;
            }
            *fileSize = pTorrent->GetFileDescription().m_nFileSize;
            return 1;
        }
        return 0;
    });
}

} // extern "C"
