/*
 * Writes tagged log entries to one file per channel. Push puts the channel number in front of each
 * message and hands it to the shared queue. The thread body Run pops entries in passes: each pass
 * first opens any missing channel files, then writes every line with the pass's clock time, then
 * flushes. The mutex is held for a whole pass, so registering a channel or changing the directory
 * waits until the pass ends. Channel 0 also receives the notes about entries the queue dropped.
 */
#include "core/TzkLogWriter.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <thread>

namespace TZK::CORE {

TzkLogWriter::TzkLogWriter(std::string strDirectory) : m_strDirectory(std::move(strDirectory)) {}

TzkLogWriter::~TzkLogWriter() {
    for (auto& pChannel : m_channels) {
        if (pChannel->m_pFile != nullptr) {
            fclose(pChannel->m_pFile);
        }
    }
}

int TzkLogWriter::RegisterChannel(const std::string& strName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_channels.size(); ++i) {
        // An existing name matches regardless of case, so "log" and "Log" share one index and one
        // file.
        if (strcasecmp(m_channels[i]->m_strName.c_str(), strName.c_str()) == 0) {
            return int(i);
        }
    }
    auto pChannel = std::make_unique<TzkLogChannel>();
    pChannel->m_strName = strName.substr(0, 259);
    m_channels.push_back(std::move(pChannel));
    return int(m_channels.size() - 1);
}

bool TzkLogWriter::Push(int nChannel, const char* szMessage) {
    char szEntry[TzkLogQueue::kSlotSize];
    // A message too long for a slot is cut here, leaving room for the six-character tag and the
    // terminator.
    snprintf(szEntry, sizeof(szEntry), "/]%02d/;%s", nChannel, szMessage);
    return m_queue.Push(szEntry);
}

void TzkLogWriter::SetDirectory(const std::string& strDirectory) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strDirectory = strDirectory;
}

std::string TzkLogWriter::GetDirectory() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strDirectory;
}

std::string TzkLogWriter::GetFilePath(int nChannel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nChannel < 0 || size_t(nChannel) >= m_channels.size()) {
        return {};
    }
    return m_channels[size_t(nChannel)]->m_strPath;
}

int32_t TzkLogWriter::Run() {
    while (!IsStop()) {
        std::this_thread::sleep_for(kPassInterval);
        Pass(kPassLimit);
    }
    // The last lines before shutdown are the ones that explain it: write them all.
    Pass(UINT64_MAX);
    return 0;
}

void TzkLogWriter::Pass(uint64_t nLineLimit) {
    // The time is read once, so every line of a pass, and any file opened in it, carry the same
    // stamp.
    const time_t nNow = time(nullptr);
    std::tm now{};
    localtime_r(&nNow, &now);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_channels.empty()) {
        return;
    }
    OpenChannels(now);
    char szEntry[TzkLogQueue::kSlotSize];
    uint64_t nWritten = 0;
    bool bDrained = false;
    while (nWritten < nLineLimit) {
        if (!m_queue.Pop(szEntry)) {
            bDrained = true;
            break;
        }
        // An entry holding only a tag or less has no text, so it is skipped and does not count
        // against the limit.
        if (strlen(szEntry) <= kTagLength) {
            continue;
        }
        size_t nChannel = 0;
        // An entry without the tag prefix is read as channel 0; strtoul stops at the '/' after the
        // digits.
        if (szEntry[0] == '/' && szEntry[1] == ']') {
            nChannel = strtoul(szEntry + 2, nullptr, 10);
        }
        // Entries for unregistered channels, or for channels whose file did not open, are
        // discarded.
        if (nChannel >= m_channels.size() || m_channels[nChannel]->m_pFile == nullptr) {
            continue;
        }
        WriteLine(*m_channels[nChannel], now, szEntry + kTagLength);
        ++nWritten;
    }
    if (bDrained) {
        // Dropped entries were the newest when they came: the note follows what was queued.
        ReportDropped(now);
    }
    for (auto& pChannel : m_channels) {
        if (pChannel->m_pFile != nullptr) {
            fflush(pChannel->m_pFile);
        }
    }
}

void TzkLogWriter::OpenChannels(const std::tm& now) {
    for (auto& pChannel : m_channels) {
        if (pChannel->m_pFile != nullptr) {
            continue;
        }
        // A folder that cannot be made is treated like a file that cannot be opened: this
        // pass's entries are dropped and the next pass tries again.
        std::error_code error;
        std::filesystem::create_directories(m_strDirectory, error);
        char szName[64];
        snprintf(szName, sizeof(szName), "[%04d-%02d-%02d_%02d-%02d-%02d].txt", now.tm_year + 1900,
                 now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
        const std::string strPath = m_strDirectory + "/" + pChannel->m_strName + szName;
        // The 'e' flag, a glibc extension, opens the file close-on-exec. The name carries the time
        // of the pass that opened it, and the file stays in use while it is open.
        pChannel->m_pFile = fopen(strPath.c_str(), "ae");
        if (pChannel->m_pFile != nullptr) {
            pChannel->m_strPath = strPath;
        }
    }
}

void TzkLogWriter::WriteLine(TzkLogChannel& channel, const std::tm& now, const char* szText) {
    fprintf(channel.m_pFile, "[%02d:%02d:%02d] ", now.tm_hour, now.tm_min, now.tm_sec);
    fputs(szText, channel.m_pFile);
    fputs("\n\n", channel.m_pFile);
}

void TzkLogWriter::ReportDropped(const std::tm& now) {
    const uint64_t nDropped = m_queue.GetDroppedCount();
    // When channel 0 has no file, m_nDroppedReported is left unchanged, so the next note still
    // covers these entries: with 10 already reported and 25 dropped, the note says 15 lines.
    if (nDropped == m_nDroppedReported || m_channels[0]->m_pFile == nullptr) {
        return;
    }
    char szText[128];
    snprintf(szText, sizeof(szText), "%s , log queue full, %" PRIu64 " lines dropped",
             "TZK::CORE::TzkLogWriter::Run", nDropped - m_nDroppedReported);
    WriteLine(*m_channels[0], now, szText);
    m_nDroppedReported = nDropped;
}

} // namespace TZK::CORE
