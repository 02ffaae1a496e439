#pragma once

#include "core/TzkThread.h"
#include "http/CDownFile.h"
#include "http/CHttpCancel.h"
#include "net/messages/TzkNetMsgBase.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TZK::P2P {
class TzkPeerPieceRequestMsg;
}

namespace TZK::NETWORK {

class TzkHttpTaskQueue;

// One HTTP download worker: takes piece requests from the task queue, fetches each piece's byte
// range from its mirror URL and answers the way a peer would, with a piece response (preceded
// in block mode by one data-less block response per block read), delivered on this thread.
class TzkHttpDownloadWorker : public TZK::CORE::TzkThreadRun {
public:
    // Takes ownership of the answer; called on the worker's thread.
    using DeliverFn = void (*)(void* pOwner, std::unique_ptr<TzkNetMsgBase> pAnswer);

    // Statuses of a request, as the answer carries them.
    static constexpr int32_t kStatusPending = 100; // also every failure in normal mode
    static constexpr int32_t kStatusDone = 206;
    static constexpr int32_t kStatusNotFound = 404; // block mode
    static constexpr int32_t kStatusFailed = 101;   // block mode
    // Local only, both modes: the mirror took the connection but never answered.
    static constexpr int32_t kStatusNoAnswer = 408;
    static constexpr int kMaxAttempts = 3;
    // A body slower than the fastest other mirror by this factor is given up (after the grace
    // time of CDownFile) and its mirror treated like one that never answers.
    static constexpr uint64_t kSlowRatio = 64;
    static constexpr std::chrono::milliseconds kRetryPause{100};

    // nBlockSize: the block size of block mode (bytes, at least 1).
    TzkHttpDownloadWorker(TzkHttpTaskQueue& queue, bool bBlockMode, uint32_t nBlockSize,
                          void* pOwner, DeliverFn pfnDeliver);
    ~TzkHttpDownloadWorker() override;

    // Waits for requests (woken by the queue) and processes them until stopped.
    int32_t Run() override;
    // Stopping also ends a request that waits for its mirror, and an idle wait for the queue.
    void SetStop(bool bStop) override;
    // False for an absent message or one that is not a piece request (dropped unanswered).
    bool ProcessTask(std::unique_ptr<TzkNetMsgBase> pMsg);

    // The largest data length a request may ask for (the largest piece a description may
    // have); longer requests are answered as failures without a download. The answers are
    // delivered locally, so they need not fit one wire message.
    static uint32_t GetMaxDataLength();

private:
    void ProcessNormalPieceBySocket();
    void ProcessSmallBlockBySocket();
    // Takes the request's sizes; false (and a log line) when its data length cannot be served.
    bool PrepareRequest(const char* szMethod);
    // The status of a failed request: the mirror's 404 or its silence, else nOtherwise.
    int32_t FailureStatus(int32_t nOtherwise) const;
    // Picks the request's mirror (TzkMirrorTable::Begin) and names it in m_strUrl.
    void ChooseMirror();
    // Open, then up to kMaxAttempts FileSeek + ReadFile, none again after a 404.
    bool RequestData();
    // Reads the body into the piece buffer (or nLength bytes of it into pBuffer); a body far
    // slower than the other mirrors marks its mirror silent.
    bool ReadBody(char* pBuffer, int32_t nLength, int32_t& nCount);
    // Writes the mirror's address texts into the request, ends the connection's request and
    // tells the mirror table how the request went.
    void FinishRequest();
    void SendBlockResponse(uint32_t nBlockIndex);
    // Hands the first nLength bytes of the piece buffer over to the answer.
    void SendHttpFilePieceMsgResponse(int32_t nLength, int32_t nStatus);
    void Deliver(std::unique_ptr<TzkNetMsgBase> pAnswer);

    TzkHttpTaskQueue& m_queue;
    const bool m_bBlockMode;
    void* const m_pOwner;
    const DeliverFn m_pfnDeliver;

    // The request being processed, owned until the next one comes.
    std::unique_ptr<TzkNetMsgBase> m_pTask;
    TZK::P2P::TzkPeerPieceRequestMsg* m_pRequest = nullptr;
    int32_t m_nStatus = kStatusPending;
    uint32_t m_nPieceSize = 0;
    int32_t m_nDataLength = 0;
    uint32_t m_nPieceIndex = 0;
    int64_t m_nStartOffset = 0;
    uint32_t m_nBlockCount = 0;
    int32_t m_nBlockOffset = 0;
    int32_t m_nBlockLength = 0;
    int32_t m_nReadBytes = 0;

    // Allocated once, then reused.
    std::vector<char> m_blockBuffer;
    // Taken from the buffer pool for a request and handed over with its answer.
    std::vector<uint8_t> m_pieceBuffer;
    CHttpCancel m_cancel;
    CDownFile m_downFile;
    // The current request was not sent: its mirror fell silent a moment ago.
    bool m_bMirrorSilent = false;
    std::string m_strSilentAddress;
    // The URL of the previous request: its mirror keeps the connection this worker holds.
    std::string m_strLastUrl;
    uint64_t m_nRequestStartMs = 0;
    uint64_t m_nBodyBytes = 0;
};

} // namespace TZK::NETWORK
