#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace NETWORK {

// What the HTTP workers of the process know of each mirror ("scheme://host:port", whatever file
// it is asked for): how many requests it carries now, how fast its requests delivered, and
// whether it fell silent (took a connection and then sent nothing, or far too slowly).
//
// A worker asks for a piece from the mirror of the file that carries the fewest requests right
// now. A faster mirror finishes its requests sooner and so is chosen more often: every mirror
// carries a share in proportion to its rate, whatever limits it (the mirror, its line, the
// link). Requests that a silent mirror would only make wait fail at once for a quiet period.
//
// Every member may be called from any thread.
class TzkMirrorTable {
public:
    using Clock = std::function<uint64_t()>; // steady milliseconds
    static constexpr uint64_t kQuietPeriodMs = 30000;

    // The one table of the process, shared by every worker.
    static TzkMirrorTable& Shared();

    // The steady clock unless a test sets another; set before use.
    void SetClock(Clock clock);

    // Chooses the mirror for the next request among the URLs of one file (-1 when there are
    // none) and counts the request on it until Finish: the fewest requests under way first,
    // then the URL on strPreferredUrl's mirror (the connection a worker holds), then the
    // fastest measured (a mirror not measured yet comes first), then list order. Silent
    // mirrors are chosen only when every one is silent.
    int Begin(const std::vector<std::string>& urls, const std::string& strPreferredUrl);
    // The request on strUrl's mirror ended: nBytes body bytes arrived in nMilliseconds; a
    // request that delivered its whole range counts towards the mirror's rate.
    void Finish(const std::string& strUrl, uint64_t nBytes, uint64_t nMilliseconds,
                bool bCompleted);
    // The fastest rate (bytes per second) measured of any mirror but strUrl's; 0 when none.
    uint64_t GetBestRateExcept(const std::string& strUrl) const;
    // Requests under way on strUrl's mirror.
    uint32_t GetActiveCount(const std::string& strUrl) const;

    // strServerAddress: the address the mirror was reached at, named again in later failures.
    void MarkSilent(const std::string& strUrl, const std::string& strServerAddress);
    bool IsSilent(const std::string& strUrl, std::string& strServerAddress) const;
    // Forgets everything (a new session begins).
    void Clear();

    // "scheme://host:port" of a URL: the mirror, whatever file it is asked for.
    static std::string MirrorOf(const std::string& strUrl);

private:
    struct Mirror {
        uint32_t nActive = 0;
        uint64_t nRate = 0; // bytes per second, a moving average; 0 until measured
        uint64_t nSilentUntil = 0;
        std::string strSilentAddress;
    };

    uint64_t Now() const;
    bool IsSilentLocked(const Mirror& mirror) const;

    mutable std::mutex m_lock;
    Clock m_clock;
    std::map<std::string, Mirror> m_mirrors;
};

} // namespace NETWORK
} // namespace TZK
