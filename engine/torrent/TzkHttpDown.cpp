#include "torrent/TzkHttpDown.h"

#include "core/TzkLog.h"

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

void TzkHttpDown::SetHttpUrlList(const std::vector<std::string>& urls) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_urls.assign(urls.begin(), urls.end());
    }
    GetRandHttpUrl();
}

bool TzkHttpDown::GetRandHttpUrl() {
    std::lock_guard<std::mutex> guard(m_lock);
    return TakeNextLocked();
}

bool TzkHttpDown::AdvanceFrom(const std::string& strFailedUrl) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (strFailedUrl != m_strCurrentUrl) {
        return false;
    }
    if (!TakeNextLocked()) {
        m_bUrlChosen = false;
    }
    return true;
}

bool TzkHttpDown::TakeNextLocked() {
    while (!m_urls.empty()) {
        m_strCurrentUrl = m_urls.front();
        m_urls.pop_front();
        if (!m_strCurrentUrl.empty()) {
            m_bUrlChosen = true;
            WriteLog("%s NewFileHttpUrl=%s", "TZK::CPEER::TzkHttpDown::GetRandHttpUrl",
                     m_strCurrentUrl.c_str());
            return true;
        }
        WriteLog("%s Tips=%s", "TZK::CPEER::TzkHttpDown::GetRandHttpUrl", "File URL is null.");
    }
    return false;
}

std::string TzkHttpDown::GetCurrentUrl() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strCurrentUrl;
}

bool TzkHttpDown::IsUrlChosen() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bUrlChosen;
}

void TzkHttpDown::ClearUrlChosen() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bUrlChosen = false;
}

size_t TzkHttpDown::GetRemainingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_urls.size();
}

} // namespace CPEER
} // namespace TZK
