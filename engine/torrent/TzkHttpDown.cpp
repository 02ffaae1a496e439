/*
 * Keeps a torrent's mirror URLs in use under one lock, with the first entry as the current URL.
 * SetHttpUrlList replaces the whole list, while GetRandHttpUrl and AdvanceFrom drop one URL
 * through LeaveLocked, which is only reached with two or more URLs, so a non-empty list never
 * empties. The readers return a copy of the list or of its first entry. m_bUrlChosen is set when a
 * list with entries is stored or a URL is left, and cleared when the stored list is empty or the
 * last URL fails.
 */
#include "torrent/TzkHttpDown.h"

#include "core/TzkLog.h"

#include <algorithm>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// Every log line of this file carries this name, those of SetHttpUrlList and LeaveLocked included.
constexpr const char* kName = "TZK::CPEER::TzkHttpDown::GetRandHttpUrl";

} // namespace

void TzkHttpDown::SetHttpUrlList(const std::vector<std::string>& urls) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_active.clear();
    for (const std::string& strUrl : urls) {
        if (strUrl.empty()) {
            WriteLog("%s Tips=%s", kName, "File URL is null.");
        } else if (std::find(m_active.begin(), m_active.end(), strUrl) == m_active.end()) {
            // Only the first copy of a URL is kept, so a dead mirror is left once; e.g. {a, "", a,
            // b} gives {a, b} and one log line for the empty entry.
            m_active.push_back(strUrl);
        }
    }
    m_bUrlChosen = !m_active.empty();
    if (m_bUrlChosen) {
        WriteLog("%s NewFileHttpUrl=%s", kName, m_active.front().c_str());
    }
}

bool TzkHttpDown::GetRandHttpUrl() {
    std::lock_guard<std::mutex> guard(m_lock);
    // With zero or one URL nothing is left, so the last URL stays in use.
    if (m_active.size() < 2) {
        return false;
    }
    LeaveLocked(m_active.front());
    return true;
}

bool TzkHttpDown::AdvanceFrom(const std::string& strFailedUrl) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (std::find(m_active.begin(), m_active.end(), strFailedUrl) == m_active.end()) {
        return false;
    }
    // The last URL stays in the list; only the chosen flag drops.
    if (m_active.size() < 2) {
        m_bUrlChosen = false;
    } else {
        LeaveLocked(strFailedUrl);
    }
    return true;
}

void TzkHttpDown::LeaveLocked(const std::string& strUrl) {
    // Read before the erase, because only removing the current URL changes front(); the callers
    // guarantee two or more entries, so front() exists afterwards.
    const bool bCurrent = m_active.front() == strUrl;
    m_active.erase(std::find(m_active.begin(), m_active.end(), strUrl));
    m_bUrlChosen = true;
    if (bCurrent) {
        WriteLog("%s NewFileHttpUrl=%s", kName, m_active.front().c_str());
    }
}

std::string TzkHttpDown::GetCurrentUrl() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active.empty() ? std::string() : m_active.front();
}

std::vector<std::string> TzkHttpDown::GetActiveUrls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

bool TzkHttpDown::IsActive(const std::string& strUrl) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::find(m_active.begin(), m_active.end(), strUrl) != m_active.end();
}

bool TzkHttpDown::IsUrlChosen() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bUrlChosen;
}

size_t TzkHttpDown::GetRemainingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // An empty list gives 0 instead of the size_t wrap of 0 - 1.
    return m_active.empty() ? 0 : m_active.size() - 1;
}

} // namespace CPEER
} // namespace TZK
