#pragma once

#include "core/TzkObjectCount.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TZK::CORE {

class TzkLogWriter;
class TzkThread;

// The engine's process-wide diagnostic log. Callers format in their own thread and hand the
// line to an in-memory queue; the writer thread puts it into
// "<directory>/Log[YYYY-MM-DD_HH-MM-SS].txt" as "[HH:MM:SS] text\n\n".
class TzkLog : public TZK::TzkObjectCountT<TzkLog> {
public:
    // The longest text a queue entry holds (channel tag included), without its terminator.
    static constexpr size_t kMaxEntryLength = 1023;

    // Creates the log on first use (writer thread not started); reopens a destroyed log.
    static TzkLog* Instance();
    // Stops the writer after it has written every queued line, closes the file and destroys the
    // log; later WriteLog calls do nothing until the log is opened again (StartLogWriter or
    // SetLogDirectory).
    static void Destroy();

    ~TzkLog() override;
    TzkLog(const TzkLog&) = delete;
    TzkLog& operator=(const TzkLog&) = delete;

    // Queues one message (cut to the entry limit; never used as a format again).
    void Write(const char* szMessage);
    void StartWriter();
    void SetDirectory(const std::string& strDirectory);
    std::string GetDirectory() const;
    // The file the writer has open, empty before its first pass.
    std::string GetFilePath() const;
    // Messages dropped because the writer fell more than the whole queue behind.
    uint64_t GetDroppedCount() const;

private:
    template <typename T> friend class TzkInstance;
    TzkLog();

    std::unique_ptr<TzkLogWriter> m_pWriter;
    std::unique_ptr<TzkThread> m_pThread;
    int m_nChannel;
};

// Formats one log line; the first argument of every engine message is the qualified name of the
// writing method ("%s , text" with "TZK::CPEER::TzkSession::Run"). A null format does nothing.
void WriteLog(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Starts the writer thread once (the session does this); opens the log again after DestroyLog.
void StartLogWriter();
// Replaces the log folder; takes effect when the next log file is opened. Whether a change is
// allowed at the moment (no session yet) is the caller's decision.
void SetLogDirectory(const std::string& strDirectory);
std::string GetLogDirectory();
// The folder of the running executable followed by "/Log".
std::string DefaultLogDirectory();
// Drains, closes and destroys the log (TzkLog::Destroy).
void DestroyLog();

} // namespace TZK::CORE
