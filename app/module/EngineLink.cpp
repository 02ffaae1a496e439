/*
 * Bridges the engine's C callbacks to the dialog. The singleton's address is the user value that
 * the engine hands back, and each static callback casts it back and queues work into the attached
 * inbox. Status codes post one task per code; speed figures overwrite one stored set, and at most
 * one delivery task waits at a time. Every task reads the listener under the lock when it runs, so
 * a Detach before that turns it into nothing. Bad-source reports skip the inbox entirely.
 */
#include "app/module/EngineLink.h"

#include "app/module/AppText.h"
#include "app/module/CDataCollect.h"

#include "engine/api/Corvane.h"

#include <string>

namespace quarrow {

EngineLink& EngineLink::Instance() {
    // Never deleted, so no static destructor can run while an engine thread still calls in.
    static auto* link = new EngineLink;
    return *link;
}

void EngineLink::Attach(UiInbox* inbox, Listener* listener) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inbox = inbox;
    m_listener = listener;
}

void EngineLink::Detach() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inbox = nullptr;
    m_listener = nullptr;
}

void EngineLink::Register() {
    const auto user = reinterpret_cast<CorvaneUserValue>(this);
    RegStatusCallBack(&EngineLink::OnStatus, user);
    RegSpeedAndSizeInfoCallBack(&EngineLink::OnSpeedAndSize, user);
    RegInvalidaIPInfoCallBack(&EngineLink::OnInvalidSource, user);
    RegLoadTipsCallBack(LanguageLookup(), 0);
}

int EngineLink::OnStatus(int32_t code, intptr_t user) {
    reinterpret_cast<EngineLink*>(user)->QueueStatus(code);
    return 0;
}

int EngineLink::OnSpeedAndSize(int32_t speed, int64_t downloaded, int64_t total, intptr_t user) {
    reinterpret_cast<EngineLink*>(user)->QueueSpeed(speed, downloaded, total);
    return 0;
}

int EngineLink::OnInvalidSource(const char* source, const char* address, intptr_t /*user*/) {
    // Reports go out from here: the collector is locked, and the report is due even while the
    // window closes.
    char version[256] = {};
    GetCurrentVersion(version, sizeof(version));
    const std::string text = std::string("[Version:") + version + ",FileName:" +
                             (source != nullptr ? source : "") +
                             ",IP:" + (address != nullptr ? address : "") + "]";
    CDataCollect::Instance().SendReport(CDataCollect::kBadSourceAction, text);
    return 0;
}

void EngineLink::QueueStatus(int code) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Example: with READY queued and not yet run, a second READY is dropped. After DOWNLOADING is
    // queued in between, a later READY gets through, because the marker then holds DOWNLOADING.
    if (m_inbox == nullptr || code == m_queuedStatus) {
        return;
    }
    const bool queued = m_inbox->Post([this, code] {
        Listener* listener = nullptr;
        {
            std::lock_guard<std::mutex> inner(m_lock);
            // The marker is cleared only if no newer code replaced it, so duplicates of the newer
            // code are still merged.
            if (m_queuedStatus == code) {
                m_queuedStatus = -1;
            }
            listener = m_listener;
        }
        if (listener != nullptr) {
            listener->OnEngineStatus(code);
        }
    });
    // A refused post leaves the marker unchanged, so the code is tried again when the engine
    // repeats it.
    if (queued) {
        m_queuedStatus = code;
    }
}

void EngineLink::QueueSpeed(int32_t speed, int64_t downloaded, int64_t total) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The figures are stored even when no post follows, so the delivery already waiting shows the
    // latest.
    m_speed = speed;
    m_downloaded = downloaded;
    m_total = total;
    if (m_inbox == nullptr || m_speedQueued) {
        return;
    }
    m_speedQueued = m_inbox->Post([this] { DeliverSpeed(); });
}

void EngineLink::DeliverSpeed() {
    Listener* listener = nullptr;
    int32_t speed = 0;
    int64_t downloaded = 0;
    int64_t total = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The flag is cleared under the same lock as the copy, so a report arriving afterwards
        // queues a fresh delivery instead of being lost.
        m_speedQueued = false;
        listener = m_listener;
        speed = m_speed;
        downloaded = m_downloaded;
        total = m_total;
    }
    if (listener != nullptr) {
        listener->OnEngineSpeed(speed, downloaded, total);
    }
}

} // namespace quarrow
