#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace TZK {
namespace NETWORK {

// Mirrors that took a connection and then never answered. Requests already queued for such a
// mirror would each wait out the header time-out again; for a while they fail at once instead,
// so that the torrents, which turn to their next mirror on the first silence, lose no more time.
class TzkSilentMirrors {
public:
    static constexpr std::chrono::seconds kQuietPeriod{30};

    // The one table of the process, shared by every worker.
    static TzkSilentMirrors& Shared();

    // strServerAddress: the address the mirror was reached at, named again in later failures.
    void Mark(const std::string& strUrl, const std::string& strServerAddress);
    bool IsSilent(const std::string& strUrl, std::string& strServerAddress);
    void Clear();

    // "scheme://host:port" of a URL: the mirror, whatever file it is asked for.
    static std::string MirrorOf(const std::string& strUrl);

private:
    std::mutex m_lock;
    struct Silence {
        std::chrono::steady_clock::time_point until;
        std::string strServerAddress;
    };
    std::map<std::string, Silence> m_silences;
};

} // namespace NETWORK
} // namespace TZK
