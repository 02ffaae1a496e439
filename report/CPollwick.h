#pragma once

#include "ReportRecord.h"
#include "ServerSettings.h"
#include "Task.h"

#include <atomic>
#include <mutex>

namespace pollwick {

// The library's one instance: its settings, and the worker that sends queued request texts
// one at a time. Reports are built on the caller's thread; only finished texts are queued.
class CPollwick final : public Task {
public:
    explicit CPollwick(ServerSettings settings);
    // Stops the worker: the request in progress completes, waiting texts are dropped.
    ~CPollwick() override;

    // Replaces the settings with a host's record; from now on each report's own game and type
    // are sent.
    void SetServerInfo(ServerSettings settings);
    // Builds the signed, scrambled request text of one report and queues it; false when the
    // report cannot be sent as the service expects and was dropped (stderr says why).
    bool AddRequest(const ReportRecord& record);
    // Cuts the request in progress short: the process is ending and nobody waits for it.
    void AbandonInFlight() { m_bAbandon = true; }

protected:
    void Run() override;

private:
    std::mutex m_settingsLock;
    ServerSettings m_settings;
    std::atomic<bool> m_bAbandon{false};
};

} // namespace pollwick
