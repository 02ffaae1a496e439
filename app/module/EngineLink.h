#pragma once

// The engine's callbacks. The engine calls them on its own threads; they copy what they are
// given and hand it to the UI thread through the dialog's inbox, so that nothing but the UI
// thread touches the window and no engine thread ever waits for the UI thread. A status code
// repeated before the UI thread took the previous one, and speed figures the UI thread has not
// shown yet, are merged: the window shows the latest.
//
// Thread rules: Attach, Detach and Register on the UI thread; the callbacks on engine threads;
// Listener calls on the UI thread.

#include "app/module/UiInbox.h"

#include <cstdint>
#include <mutex>

namespace quarrow {

class EngineLink {
public:
    class Listener {
    public:
        virtual void OnEngineStatus(int code) = 0;
        virtual void OnEngineSpeed(int32_t bytesPerSecond, int64_t downloaded, int64_t total) = 0;

    protected:
        virtual ~Listener() = default;
    };

    // Lives as long as the process: an engine thread may call in while the program ends.
    static EngineLink& Instance();

    void Attach(UiInbox* inbox, Listener* listener);
    // From now on the callbacks drop what they get.
    void Detach();
    // Registers the status, speed and bad-source callbacks and the text lookup with the engine;
    // before InitDownEng, which is when the engine reads them.
    void Register();

private:
    EngineLink() = default;
    static int OnStatus(int32_t code, intptr_t user);
    static int OnSpeedAndSize(int32_t speed, int64_t downloaded, int64_t total, intptr_t user);
    static int OnInvalidSource(const char* source, const char* address, intptr_t user);

    void QueueStatus(int code);
    void QueueSpeed(int32_t speed, int64_t downloaded, int64_t total);
    void DeliverSpeed();

    std::mutex m_lock;
    UiInbox* m_inbox = nullptr;
    Listener* m_listener = nullptr;
    int m_queuedStatus = -1;
    bool m_speedQueued = false;
    int32_t m_speed = 0;
    int64_t m_downloaded = 0;
    int64_t m_total = 0;
};

} // namespace quarrow
