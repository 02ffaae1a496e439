/*
 * Serves one worker thread's piece requests in a fixed order. Each request taken from the shared
 * queue is held in m_pTask. PrepareRequest sizes it and gets a piece buffer from the pool.
 * ChooseMirror picks a URL through the shared mirror table, RequestData opens and positions the
 * download, and ReadBody pulls the body in one read or block by block. FinishRequest then reports
 * the outcome to the mirror table and records the addresses, and SendHttpFilePieceMsgResponse
 * hands the buffer over with the answer. The per-request fields are overwritten step by step, so
 * these steps must run in this order on the worker thread.
 */
#include "http/TzkHttpDownloadWorker.h"

#include "config/TzkLoadTorrent.h"
#include "core/TzkBufferPool.h"
#include "core/TzkLog.h"
#include "http/TzkHttpTaskQueue.h"
#include "http/TzkMirrorTable.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>

namespace TZK::NETWORK {

using TZK::CORE::WriteLog;
using TZK::P2P::TzkP2PFileBlockResponseMsg;
using TZK::P2P::TzkPeerPieceRequestMsg;
using TZK::P2P::TzkPeerPieceResponseMsg;

namespace {

// Method names that open the log lines written by each processing path and the steps it calls.
constexpr const char* kNormalMethod =
    "TZK::NETWORK::TzkHttpDownloadWorker::ProcessNormalPieceBySocket";
constexpr const char* kBlockMethod =
    "TZK::NETWORK::TzkHttpDownloadWorker::ProcessSmallBlockBySocket";
constexpr const char* kResponseMethod =
    "TZK::NETWORK::TzkHttpDownloadWorker::SendHttpFilePieceMsgResponse";

} // namespace

TzkHttpDownloadWorker::TzkHttpDownloadWorker(TzkHttpTaskQueue& queue, bool bBlockMode,
                                             uint32_t nBlockSize, void* pOwner,
                                             DeliverFn pfnDeliver)
    : m_queue(queue), m_bBlockMode(bBlockMode), m_pOwner(pOwner), m_pfnDeliver(pfnDeliver),
      m_blockBuffer(std::clamp<uint32_t>(nBlockSize, 1, GetMaxDataLength())) {
    // Linking the cancel object lets SetStop interrupt a seek, read or retry pause in progress in
    // m_downFile.
    m_downFile.SetCancel(&m_cancel);
}

TzkHttpDownloadWorker::~TzkHttpDownloadWorker() = default;

uint32_t TzkHttpDownloadWorker::GetMaxDataLength() {
    return TZK::CPEER::TzkLoadTorrent::kMaxPieceSize;
}

int32_t TzkHttpDownloadWorker::Run() {
    while (!IsStop()) {
        // After a stop WaitPop returns null, ProcessTask refuses it, and the loop ends on its next
        // IsStop check.
        std::unique_ptr<TzkNetMsgBase> pMsg = m_queue.WaitPop(m_bStop);
        try {
            ProcessTask(std::move(pMsg));
        } catch (const std::exception& e) {
            // One request that could not be served must not end the worker.
            WriteLog("%s , error=%s", "TZK::NETWORK::TzkHttpDownloadWorker::Run", e.what());
        }
    }
    return 0;
}

void TzkHttpDownloadWorker::SetStop(bool bStop) {
    // The base call sets the stop flag first, so the WakeWaiters that follows finds it set, as
    // WaitPop requires.
    TzkThreadRun::SetStop(bStop);
    if (bStop) {
        m_cancel.Cancel();
        m_queue.WakeWaiters();
    } else {
        // A restarted worker must not find its downloads cancelled from the previous stop.
        m_cancel.Reset();
    }
}

bool TzkHttpDownloadWorker::ProcessTask(std::unique_ptr<TzkNetMsgBase> pMsg) {
    if (!pMsg || pMsg->GetMsgId() != ID_OF_NET_MSG_PEER_PIECE_REQUEST) {
        return false;
    }
    m_pTask = std::move(pMsg);
    // The cast is null for a message with this id but another type; both processing paths log that
    // and send no answer.
    m_pRequest = dynamic_cast<TzkPeerPieceRequestMsg*>(m_pTask.get());
    if (m_bBlockMode) {
        ProcessSmallBlockBySocket();
    } else {
        ProcessNormalPieceBySocket();
    }
    m_pRequest = nullptr;
    m_pTask.reset();
    return true;
}

bool TzkHttpDownloadWorker::PrepareRequest(const char* szMethod) {
    m_nPieceSize = m_pRequest->m_nPieceSize;
    m_nPieceIndex = m_pRequest->m_nPieceIndex;
    // The product is formed in 64 bits: a piece size of 4194304 at index 1000 gives 4194304000,
    // which would not fit 32 bits.
    const uint64_t nOffset = static_cast<uint64_t>(m_nPieceSize) * m_nPieceIndex;
    // An offset beyond the signed range is refused by FileSeek like any negative one.
    m_nStartOffset = nOffset <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                         ? static_cast<int64_t>(nOffset)
                         : -1;
    m_nReadBytes = 0;
    const uint32_t nDataLength = m_pRequest->m_nDataLength;
    if (nDataLength == 0 || nDataLength > GetMaxDataLength()) {
        WriteLog("%s,Datalen invalid,Datalen=%u,Index=%d", szMethod, nDataLength,
                 static_cast<int>(m_nPieceIndex));
        // With a length of 0 the answer that follows carries no data.
        m_nDataLength = 0;
        return false;
    }
    m_nDataLength = static_cast<int32_t>(nDataLength);
    try {
        // A buffer that is already large enough is reused as it is. Otherwise the old one goes
        // back to the pool before a larger one is taken, and the answer later trims it to the
        // bytes read.
        if (m_pieceBuffer.size() < nDataLength) {
            CORE::TzkBufferPool::Shared().Give(std::move(m_pieceBuffer));
            m_pieceBuffer = CORE::TzkBufferPool::Shared().Take(nDataLength);
        }
    } catch (const std::bad_alloc&) {
        WriteLog("%s,no memory for %u bytes,Index=%d", szMethod, nDataLength,
                 static_cast<int>(m_nPieceIndex));
        m_nDataLength = 0;
        return false;
    }
    return true;
}

int32_t TzkHttpDownloadWorker::FailureStatus(int32_t nOtherwise) const {
    // A silent mirror was never asked, so m_downFile's last error belongs to an earlier request
    // and must not decide the status.
    if (m_bMirrorSilent) {
        return kStatusNoAnswer;
    }
    switch (m_downFile.GetLastError()) {
    case HTTP_RESULT_NOT_FOUND:
        return kStatusNotFound;
    case HTTP_RESULT_NO_ANSWER:
    case HTTP_RESULT_TOO_SLOW:
        return kStatusNoAnswer;
    default:
        return nOtherwise;
    }
}

void TzkHttpDownloadWorker::ChooseMirror() {
    const std::vector<std::string>& urls = m_pRequest->m_mirrorUrls;
    // Without a mirror list, the single request URL is offered to the table and stays unchanged. A
    // negative choice also keeps the URL as it came.
    const int nChosen = urls.empty()
                            ? TzkMirrorTable::Shared().Begin({m_pRequest->m_strUrl}, m_strLastUrl)
                            : TzkMirrorTable::Shared().Begin(urls, m_strLastUrl);
    if (!urls.empty() && nChosen >= 0) {
        m_pRequest->m_strUrl = urls[size_t(nChosen)];
    }
    // The clock and byte count start here, so the rate that FinishRequest reports includes
    // connecting and seeking.
    m_nRequestStartMs = platform::SteadyMilliseconds();
    m_nBodyBytes = 0;
}

bool TzkHttpDownloadWorker::RequestData() {
    TzkMirrorTable& mirrors = TzkMirrorTable::Shared();
    // IsSilent also fills m_strSilentAddress, which FinishRequest later writes into the request
    // when nothing was sent.
    m_bMirrorSilent = mirrors.IsSilent(m_pRequest->m_strUrl, m_strSilentAddress);
    if (m_bMirrorSilent) {
        return false;
    }
    m_downFile.Open(m_pRequest->m_strUrl.c_str());
    // For example, two failed tries that are neither a 404 nor silence, followed by a success,
    // make three attempts with two 100 ms pauses. A Sleep cut short by SetStop ends the loop at
    // once.
    for (int nAttempt = 1;; ++nAttempt) {
        int32_t nLength = 0;
        if (m_downFile.FileSeek(m_nStartOffset) && m_downFile.ReadFile(m_nDataLength, nLength)) {
            return true;
        }
        // Asking again cannot help a mirror without the file or one that never answers.
        const int32_t nError = m_downFile.GetLastError();
        // Only silence marks the mirror here; ReadBody marks a mirror that answers too slowly.
        if (nError == HTTP_RESULT_NO_ANSWER) {
            const CHttpSocket* pSocket = m_downFile.GetSocket();
            mirrors.MarkSilent(m_pRequest->m_strUrl,
                               pSocket != nullptr ? pSocket->GetServerAddress() : std::string());
        }
        if (nError == HTTP_RESULT_NOT_FOUND || nError == HTTP_RESULT_NO_ANSWER ||
            nAttempt >= kMaxAttempts || !m_cancel.Sleep(kRetryPause)) {
            return false;
        }
    }
}

bool TzkHttpDownloadWorker::ReadBody(char* pBuffer, int32_t nLength, int32_t& nCount) {
    TzkMirrorTable& mirrors = TzkMirrorTable::Shared();
    // The floor follows the fastest other mirror: a best rate of 6400 gives a floor of 100.
    m_downFile.SetLowSpeedFloor(mirrors.GetBestRateExcept(m_pRequest->m_strUrl) / kSlowRatio);
    const bool bRead = m_downFile.ReadData(pBuffer, nLength, nCount);
    // A negative count adds nothing, so the byte total reported to the mirror table never shrinks.
    m_nBodyBytes += uint64_t(std::max(nCount, 0));
    if (!bRead && m_downFile.GetLastError() == HTTP_RESULT_TOO_SLOW) {
        // Requests queued for it would each crawl as long: for a while they fail at once.
        const CHttpSocket* pSocket = m_downFile.GetSocket();
        mirrors.MarkSilent(m_pRequest->m_strUrl,
                           pSocket != nullptr ? pSocket->GetServerAddress() : std::string());
    }
    return bRead;
}

void TzkHttpDownloadWorker::FinishRequest() {
    // A request skipped for silence is reported too, with 0 bytes and as a failure.
    TzkMirrorTable::Shared().Finish(m_pRequest->m_strUrl, m_nBodyBytes,
                                    platform::SteadyMilliseconds() - m_nRequestStartMs,
                                    m_nStatus == kStatusDone);
    // ChooseMirror passes this URL to the table for the next request.
    m_strLastUrl = m_pRequest->m_strUrl;
    if (m_bMirrorSilent) {
        // Nothing went out: the answer names the mirror as it was reached when it fell silent.
        m_pRequest->m_strServerAddress = m_strSilentAddress;
        m_pRequest->m_strPeerAddress.clear();
        return;
    }
    // Without a socket, the addresses stay as the request carried them.
    if (const CHttpSocket* pSocket = m_downFile.GetSocket()) {
        m_pRequest->m_strServerAddress = pSocket->GetServerAddress();
        m_pRequest->m_strPeerAddress = pSocket->GetPeerAddress();
    }
    // Only a request that was served completely leaves its connection for the next one; after
    // a failure the next request chooses its address again (a 404 excluded this one).
    if (m_nStatus == kStatusDone) {
        m_downFile.CloseKeepingConnection();
    } else {
        m_downFile.Close();
    }
}

void TzkHttpDownloadWorker::ProcessNormalPieceBySocket() {
    if (m_pRequest == nullptr) {
        WriteLog("%s , pPieceRequestMsg is null", kNormalMethod);
        return;
    }
    // In normal mode a request that cannot be prepared is answered with kStatusPending, like every
    // other normal-mode failure.
    m_nStatus = kStatusPending;
    if (!PrepareRequest(kNormalMethod)) {
        SendHttpFilePieceMsgResponse(0, m_nStatus);
        return;
    }
    ChooseMirror();
    if (!RequestData()) {
        WriteLog("%s,RequestData Failed", kNormalMethod);
        // The status never goes on the wire; keeping why the mirror failed lets the session
        // report it and turn to the next mirror in this mode too.
        m_nStatus = FailureStatus(kStatusPending);
    } else {
        int32_t nCount = 0;
        // The whole data length is read in one call straight into the piece buffer. m_nReadBytes
        // stays 0 on failure, so a failed answer carries no data.
        if (ReadBody(reinterpret_cast<char*>(m_pieceBuffer.data()), m_nDataLength, nCount)) {
            m_nStatus = kStatusDone;
            m_nReadBytes = nCount;
        } else {
            WriteLog("%s,ReadUrlFile Failed", kNormalMethod);
            m_nStatus = FailureStatus(kStatusPending);
        }
    }
    FinishRequest();
    SendHttpFilePieceMsgResponse(m_nReadBytes, m_nStatus);
}

void TzkHttpDownloadWorker::ProcessSmallBlockBySocket() {
    if (m_pRequest == nullptr) {
        WriteLog("%s , pPieceRequestMsg is null.", kBlockMethod);
        return;
    }
    m_nStatus = kStatusPending;
    if (!PrepareRequest(kBlockMethod)) {
        // Block mode answers every failure with a status other than pending; here, with a data
        // length of 0, the answer carries no data.
        SendHttpFilePieceMsgResponse(0, kStatusFailed);
        return;
    }
    ChooseMirror();
    if (!RequestData()) {
        WriteLog("%s,RequestData failed,POS=%" PRId64 ",Datalen=%d,Index=%d", kBlockMethod,
                 m_nStartOffset, static_cast<int>(m_nPieceSize), static_cast<int>(m_nPieceIndex));
        m_nStatus = FailureStatus(kStatusFailed);
    } else {
        const auto nBlockSize = static_cast<int32_t>(m_blockBuffer.size());
        // For example, a data length of 100000 with 16384-byte blocks gives 7 blocks. The
        // remainder is 100000 - 6 * 16384 = 1696, so the last block is 1696 bytes. With 32768
        // bytes the remainder is 0, and both blocks are full.
        m_nBlockCount = static_cast<uint32_t>((m_nDataLength + nBlockSize - 1) / nBlockSize);
        m_nStatus = kStatusDone;
        for (uint32_t nBlock = 0; nBlock < m_nBlockCount; ++nBlock) {
            m_nBlockOffset = static_cast<int32_t>(nBlock) * nBlockSize;
            const int32_t nRest = m_nDataLength % nBlockSize;
            m_nBlockLength = nBlock + 1 == m_nBlockCount && nRest != 0 ? nRest : nBlockSize;
            int32_t nCount = 0;
            if (!ReadBody(m_blockBuffer.data(), m_nBlockLength, nCount)) {
                WriteLog("%s,ReadUrlFile failed", kBlockMethod);
                m_nStatus = FailureStatus(kStatusFailed);
                break;
            }
            // The block response carries only the index and lengths; the bytes go into the piece
            // buffer at the block's offset.
            SendBlockResponse(nBlock);
            std::memcpy(m_pieceBuffer.data() + m_nBlockOffset, m_blockBuffer.data(),
                        static_cast<size_t>(m_nBlockLength));
        }
    }
    FinishRequest();
    // The full data length is passed even after a break, so the answer's data length does not show
    // how many blocks were read.
    SendHttpFilePieceMsgResponse(m_nDataLength, m_nStatus);
}

void TzkHttpDownloadWorker::SendBlockResponse(uint32_t nBlockIndex) {
    // No data is attached: the receiver learns only which block of which piece arrived and how
    // long it was.
    auto pBlock = std::make_unique<TzkP2PFileBlockResponseMsg>();
    pBlock->m_nChannel = MSG_CHANNEL_HTTP;
    pBlock->m_FileKey = m_pRequest->m_FileKey;
    pBlock->m_nPieceIndex = m_nPieceIndex;
    pBlock->m_nPieceLength = static_cast<uint32_t>(m_nDataLength);
    pBlock->m_nBlockIndex = nBlockIndex;
    pBlock->m_nLocalBlockLength = static_cast<uint32_t>(m_nBlockLength);
    Deliver(std::move(pBlock));
}

void TzkHttpDownloadWorker::SendHttpFilePieceMsgResponse(int32_t nLength, int32_t nStatus) {
    auto pAnswer = std::make_unique<TzkPeerPieceResponseMsg>();
    if (nStatus != kStatusDone) {
        WriteLog("%s ,FileId=%s, PieceIndex=%d", kResponseMethod, m_pRequest->m_FileKey.GetText(),
                 static_cast<int>(m_nPieceIndex));
        // Answers with any status other than kStatusDone are marked invalid; a completed request
        // keeps the answer's default result.
        pAnswer->m_nResult = MSG_INVALID;
    }
    pAnswer->m_nChannel = MSG_CHANNEL_HTTP;
    pAnswer->m_FileKey = m_pRequest->m_FileKey;
    pAnswer->m_nPieceIndex = m_nPieceIndex;
    if (nLength > 0) {
        // The next request receives into a new buffer.
        m_pieceBuffer.resize(std::min(m_pieceBuffer.size(), size_t(nLength)));
        pAnswer->m_Data = std::move(m_pieceBuffer);
        // After the move the member is left empty, so PrepareRequest takes a fresh buffer from the
        // pool for the next request.
        m_pieceBuffer.clear();
    }
    pAnswer->m_nHttpStatus = nStatus;
    // These addresses were written into the request by FinishRequest.
    pAnswer->m_strServerAddress = m_pRequest->m_strServerAddress;
    pAnswer->m_strPeerAddress = m_pRequest->m_strPeerAddress;
    pAnswer->m_strUrl = m_pRequest->m_strUrl;
    pAnswer->m_nRequestId = m_pRequest->m_nRequestId;
    Deliver(std::move(pAnswer));
}

void TzkHttpDownloadWorker::Deliver(std::unique_ptr<TzkNetMsgBase> pAnswer) {
    // Without a callback, the answer is destroyed when this method returns.
    if (m_pfnDeliver != nullptr) {
        m_pfnDeliver(m_pOwner, std::move(pAnswer));
    }
}

} // namespace TZK::NETWORK
