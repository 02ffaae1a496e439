/*
 * Owns the process-wide log: a TzkLogWriter queue with one "Log" channel and a thread that drains
 * it. g_bLogClosed changes only under the instance lock, so WriteLog either drops its line or
 * hands it to a live instance. The free functions wrap TzkLog for callers that hold no pointer.
 */
#include "core/TzkLog.h"

#include "core/TzkInstance.h"
#include "core/TzkLogWriter.h"
#include "core/TzkThread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace TZK::CORE {

namespace {

using LogInstance = TzkInstance<TzkLog>;

// Set while the log is destroyed and until it is opened again: WriteLog then does nothing.
std::atomic<bool> g_bLogClosed{false};

} // namespace

std::string DefaultLogDirectory() {
    std::error_code error;
    // /proc/self/exe links to the running binary; when the link cannot be read, the relative
    // folder "Log" is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "Log";
    }
    return (exe.parent_path() / "Log").string();
}

// Members initialise in declaration order, so the writer exists before the thread takes its
// pointer and before the channel is registered.
TzkLog::TzkLog()
    : m_pWriter(std::make_unique<TzkLogWriter>(DefaultLogDirectory())),
      m_pThread(std::make_unique<TzkThread>(m_pWriter.get(), false)),
      m_nChannel(m_pWriter->RegisterChannel("Log")) {}

TzkLog::~TzkLog() {
    // Stopping joins the writer, which first writes every line still queued.
    m_pThread.reset();
}

TzkLog* TzkLog::Instance() {
    TzkMutexLock lock(LogInstance::InstanceLock());
    // Clearing the flag reopens logging, so later WriteLog calls reach the instance instead of
    // dropping their line.
    g_bLogClosed.store(false);
    return LogInstance::Instance();
}

void TzkLog::Destroy() {
    TzkMutexLock lock(LogInstance::InstanceLock());
    // The flag is set before destruction, so a WriteLog waiting for the lock sees it and does not
    // create the log again.
    g_bLogClosed.store(true);
    LogInstance::DestroyInstance();
}

void TzkLog::Write(const char* szMessage) {
    m_pWriter->Push(m_nChannel, szMessage);
}

void TzkLog::StartWriter() {
    m_pThread->Start();
}

void TzkLog::SetDirectory(const std::string& strDirectory) {
    m_pWriter->SetDirectory(strDirectory);
}

std::string TzkLog::GetDirectory() const {
    return m_pWriter->GetDirectory();
}

std::string TzkLog::GetFilePath() const {
    return m_pWriter->GetFilePath(m_nChannel);
}

uint64_t TzkLog::GetDroppedCount() const {
    return m_pWriter->GetDroppedCount();
}

void WriteLog(const char* szFormat, ...) {
    if (szFormat == nullptr) {
        return;
    }
    char szMessage[TzkLog::kMaxEntryLength + 1];
    va_list args;
    va_start(args, szFormat);
    // The line is formatted before any lock and cut to kMaxEntryLength characters; only the
    // finished text reaches the queue.
    vsnprintf(szMessage, sizeof(szMessage), szFormat, args);
    va_end(args);
    // This unlocked check lets a closed log drop the line without waiting for the lock; the check
    // under the lock decides.
    if (g_bLogClosed.load()) {
        return;
    }
    // The instance lock keeps the log alive for the hand-over; Destroy takes it too.
    TzkMutexLock lock(LogInstance::InstanceLock());
    if (!g_bLogClosed.load()) {
        // This is TzkInstance's Instance, not TzkLog::Instance, so a write never clears the closed
        // flag.
        LogInstance::Instance()->Write(szMessage);
    }
}

void StartLogWriter() {
    // Going through TzkLog::Instance clears the closed flag, which is how StartLogWriter reopens a
    // destroyed log.
    TzkLog::Instance()->StartWriter();
}

void SetLogDirectory(const std::string& strDirectory) {
    TzkLog::Instance()->SetDirectory(strDirectory);
}

std::string GetLogDirectory() {
    return TzkLog::Instance()->GetDirectory();
}

void DestroyLog() {
    TzkLog::Destroy();
}

} // namespace TZK::CORE
