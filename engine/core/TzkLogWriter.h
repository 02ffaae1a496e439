#pragma once

#include "core/TzkLogQueue.h"
#include "core/TzkThread.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TZK::CORE {

// One log file: the channel "Log" writes "<directory>/Log[YYYY-MM-DD_HH-MM-SS].txt".
struct TzkLogChannel {
    std::string m_strName;
    std::string m_strPath; // of the open file
    FILE* m_pFile = nullptr;
};

// The writer thread's body: every 2 ms it writes up to 513 queued entries to their channel's
// file with the time stamp of the pass. When stopped it writes everything still queued first.
// Entries carry a six-character channel tag "/]NN/;" in front of the message.
class TzkLogWriter : public TzkThreadRun {
public:
    static constexpr uint32_t kPassLimit = 513;
    static constexpr std::chrono::milliseconds kPassInterval{2};
    static constexpr size_t kTagLength = 6;

    explicit TzkLogWriter(std::string strDirectory);
    ~TzkLogWriter() override;

    // The index of the channel of that name (case-insensitive), registered when new.
    int RegisterChannel(const std::string& strName);
    // Tags the message with its channel and queues it; false when the queue dropped it.
    bool Push(int nChannel, const char* szMessage);

    int32_t Run() override;

    void SetDirectory(const std::string& strDirectory);
    std::string GetDirectory() const;
    std::string GetFilePath(int nChannel) const;
    uint64_t GetDroppedCount() const { return m_queue.GetDroppedCount(); }

private:
    void Pass(uint64_t nLineLimit);
    void OpenChannels(const std::tm& now);
    void WriteLine(TzkLogChannel& channel, const std::tm& now, const char* szText);
    void ReportDropped(const std::tm& now);

    mutable std::mutex m_mutex; // guards the directory and the channel table
    std::string m_strDirectory;
    std::vector<std::unique_ptr<TzkLogChannel>> m_channels;
    TzkLogQueue m_queue;
    uint64_t m_nDroppedReported = 0; // writer thread only
};

} // namespace TZK::CORE
