/*
 * Turns one report into a request text and queues it for the worker that the Task base runs.
 * AddRequest builds, scrambles and size-checks the text on the caller's thread, under
 * m_settingsLock only while it reads the settings. Run takes one queued text, copies the settings
 * and sends it with SendReportText, and always calls DoneWithText afterwards.
 */
#include "CPollwick.h"

#include "HttpSender.h"
#include "ReportLog.h"
#include "ReportQuery.h"
#include "Scramble.h"

#include "platform/AdapterAddresses.h"

#include <exception>
#include <utility>

namespace pollwick {
namespace {

// The key the report service unscrambles request texts with.
const char kScrambleKey[] = "Wq5/jLm3C";

// Only the first adapter's address is reported; with no adapter the text is empty.
std::string FirstAdapterAddressText() {
    const auto addresses = platform::AdapterAddresses();
    return addresses.empty() ? std::string() : platform::AdapterAddressText({addresses.front()});
}

} // namespace

CPollwick::CPollwick(ServerSettings settings) : m_settings(std::move(settings)) {}

CPollwick::~CPollwick() {
    Stop();
}

void CPollwick::SetServerInfo(ServerSettings settings) {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_settings = std::move(settings);
    // Clearing fromFile makes AddRequest copy each report's game id and type into the settings
    // from now on.
    m_settings.fromFile = false;
}

bool CPollwick::AddRequest(const ReportRecord& record) {
    QueryContext context;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        if (!m_settings.fromFile) {
            m_settings.gameID = record.gameId;
            m_settings.gameType = record.cType;
        }
        context.gameID = m_settings.gameID;
        context.gameType = m_settings.gameType;
    }
    context.macText = FirstAdapterAddressText();
    // Each query is checked in order (signature, scrambling, final length), and the first failure
    // logs why and drops the report before anything is queued.
    context.nowMs = LocalEpochMilliseconds();

    const auto query = BuildQuery(record, context);
    if (!query) {
        LogDroppedReport("its account of %zu bytes does not fit the signature",
                         record.acount.size());
        return false;
    }
    const auto scrambled = Scramble(*query, kScrambleKey);
    if (!scrambled) {
        LogDroppedReport("its query of %zu bytes is too long to scramble", query->size());
        return false;
    }
    std::string text = "uuid=" + *scrambled;
    // The check includes the "uuid=" prefix, so the scrambled query itself may be at most 4090
    // bytes.
    if (text.size() > kMaxRequestText) {
        LogDroppedReport("its request text of %zu bytes exceeds %zu", text.size(), kMaxRequestText);
        return false;
    }
    AddText(std::move(text));
    return true;
}

void CPollwick::Run() {
    // A missing text makes Run return without sending or calling DoneWithText.
    const auto text = WaitForText();
    if (!text) {
        return;
    }
    try {
        ServerSettings settings;
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            // The settings are copied so the lock is not held during a send that may take seconds.
            settings = m_settings;
        }
        SendReportText(settings, *text, m_bAbandon);
    } catch (const std::exception& error) {
        LogDroppedReport("%s", error.what());
    }
    DoneWithText();
}

} // namespace pollwick
