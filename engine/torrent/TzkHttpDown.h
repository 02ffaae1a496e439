#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// The HTTP source of a torrent: the mirror URLs of its file. Every URL in use is asked for
// pieces at once (the HTTP workers choose among them piece by piece); a URL whose mirror fails
// is left, except the last one, which stays in use. The current URL is the first in use. The run
// thread reads the URLs for every request; the session's answer handlers leave failing URLs.
// Both go through the lock.
class TzkHttpDown {
public:
    // Stores the list (empty URLs skipped) and takes every URL into use.
    void SetHttpUrlList(const std::vector<std::string>& urls);
    // Leaves the current URL for the next one in use (in list order, whatever the name says);
    // false when it is the last one, which then stays.
    bool GetRandHttpUrl();
    // Leaves a URL that failed, unless it is the last one in use, which stays, no longer marked
    // as chosen. Failures of one URL reported together (several workers, one dead mirror) leave
    // it once and no other URL. True when strFailedUrl was in use.
    bool AdvanceFrom(const std::string& strFailedUrl);
    std::string GetCurrentUrl() const;
    // Every URL in use, in list order.
    std::vector<std::string> GetActiveUrls() const;
    bool IsActive(const std::string& strUrl) const;
    bool IsUrlChosen() const;
    // URLs in use besides the current one.
    size_t GetRemainingCount() const;

private:
    // Leaves strUrl (in use, not the last); logs the new current URL when it changed.
    void LeaveLocked(const std::string& strUrl);

    mutable std::mutex m_lock;
    std::vector<std::string> m_active;
    bool m_bUrlChosen = false;
};

} // namespace CPEER
} // namespace TZK
