#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// The HTTP source of a torrent: the mirror URL in use and those not yet taken. The run thread
// reads the current URL for every request; the session's answer handlers move on to the next URL
// when a mirror fails. Both go through the lock.
class TzkHttpDown {
public:
    // Stores the list and takes its first usable URL.
    void SetHttpUrlList(const std::vector<std::string>& urls);
    // Takes the next URL of the list (in list order, whatever the name says), skipping empty
    // ones; false when the list holds no more URLs, the current one then stays.
    bool GetRandHttpUrl();
    // Leaves a URL that failed: takes the next URL only while strFailedUrl is still the current
    // one, so that failures of one URL reported together skip no other URL. When the list holds
    // no more URLs the current one stays, no longer marked as chosen. True when strFailedUrl was
    // the current URL.
    bool AdvanceFrom(const std::string& strFailedUrl);
    std::string GetCurrentUrl() const;
    bool IsUrlChosen() const;
    void ClearUrlChosen();
    size_t GetRemainingCount() const;

private:
    bool TakeNextLocked();

    mutable std::mutex m_lock;
    std::string m_strCurrentUrl;
    std::deque<std::string> m_urls;
    bool m_bUrlChosen = false;
};

} // namespace CPEER
} // namespace TZK
