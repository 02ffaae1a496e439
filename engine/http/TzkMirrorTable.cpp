/*
 * Keeps, per mirror (a URL cut to scheme, host and port), the requests under way, a moving average
 * of delivery rates and a silence deadline, all in one map guarded by m_lock. Begin picks a URL
 * and counts a request on its mirror; Finish uncounts it and folds in the measured rate, so each
 * Begin wants one Finish on the same mirror. Silence marks steer Begin and GetBestRateExcept away
 * from a mirror.
 */
#include "http/TzkMirrorTable.h"

#include "platform/SteadyClock.h"

#include <algorithm>
#include <tuple>

namespace TZK {
namespace NETWORK {

namespace {

// Weight of the newest request in a mirror's moving average of rates.
constexpr uint64_t kRateShareOfNewest = 4; // one part in four

} // namespace

TzkMirrorTable& TzkMirrorTable::Shared() {
    static TzkMirrorTable table;
    return table;
}

void TzkMirrorTable::SetClock(Clock clock) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_clock = std::move(clock);
}

uint64_t TzkMirrorTable::Now() const {
    return m_clock ? m_clock() : platform::SteadyMilliseconds();
}

bool TzkMirrorTable::IsSilentLocked(const Mirror& mirror) const {
    // Zero means never marked; a mark lapses by itself once the clock passes it. Callers hold
    // m_lock, which also guards m_clock.
    return mirror.nSilentUntil != 0 && Now() < mirror.nSilentUntil;
}

int TzkMirrorTable::Begin(const std::vector<std::string>& urls,
                          const std::string& strPreferredUrl) {
    if (urls.empty()) {
        return -1;
    }
    const std::string strPreferred = strPreferredUrl.empty() ? "" : MirrorOf(strPreferredUrl);
    std::lock_guard<std::mutex> guard(m_lock);
    int nBest = -1;
    // Smaller is better: silent, requests under way, not the preferred connection, and the
    // rate (unmeasured first, then faster), negated.
    std::tuple<bool, uint32_t, bool, int64_t> best;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string strMirror = MirrorOf(urls[i]);
        // operator[] adds an entry for an unseen mirror, which then counts as idle and unmeasured;
        // references into a std::map survive later insertions.
        const Mirror& mirror = m_mirrors[strMirror];
        // INT64_MIN puts unmeasured mirrors ahead of every measured one; negating sorts faster
        // first, e.g. 900 gives -900, which beats -500.
        const int64_t nRateKey = mirror.nRate == 0 ? INT64_MIN : -int64_t(mirror.nRate);
        const auto key = std::make_tuple(IsSilentLocked(mirror), mirror.nActive,
                                         strMirror != strPreferred, nRateKey);
        if (nBest < 0 || key < best) {
            nBest = int(i);
            best = key;
        }
    }
    // Looked up again because the loop's reference belonged to the last URL examined, not the
    // chosen one.
    ++m_mirrors[MirrorOf(urls[size_t(nBest)])].nActive;
    return nBest;
}

void TzkMirrorTable::Finish(const std::string& strUrl, uint64_t nBytes, uint64_t nMilliseconds,
                            bool bCompleted) {
    std::lock_guard<std::mutex> guard(m_lock);
    Mirror& mirror = m_mirrors[MirrorOf(strUrl)];
    // Stays at 0 rather than wrapping when there was no matching Begin.
    mirror.nActive -= mirror.nActive != 0 ? 1 : 0;
    if (!bCompleted || nBytes == 0) {
        return;
    }
    // Bytes per second, with 0 ms counted as 1: 500000 bytes in 250 ms give 2000000.
    const uint64_t nRate = nBytes * 1000 / std::max<uint64_t>(nMilliseconds, 1);
    // The first measurement is taken whole; later ones keep three quarters of the average plus a
    // quarter of the new rate: 1000 then 2000 gives 1000 - 250 + 500 = 1250.
    mirror.nRate = mirror.nRate == 0 ? nRate
                                     : mirror.nRate - mirror.nRate / kRateShareOfNewest +
                                           nRate / kRateShareOfNewest;
}

uint64_t TzkMirrorTable::GetBestRateExcept(const std::string& strUrl) const {
    const std::string strMirror = MirrorOf(strUrl);
    std::lock_guard<std::mutex> guard(m_lock);
    uint64_t nBest = 0;
    for (const auto& [strKey, mirror] : m_mirrors) {
        if (strKey != strMirror && !IsSilentLocked(mirror)) {
            nBest = std::max(nBest, mirror.nRate);
        }
    }
    return nBest;
}

uint32_t TzkMirrorTable::GetActiveCount(const std::string& strUrl) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_mirrors.find(MirrorOf(strUrl));
    return found == m_mirrors.end() ? 0 : found->second.nActive;
}

void TzkMirrorTable::MarkSilent(const std::string& strUrl, const std::string& strServerAddress) {
    std::lock_guard<std::mutex> guard(m_lock);
    Mirror& mirror = m_mirrors[MirrorOf(strUrl)];
    mirror.nSilentUntil = Now() + kQuietPeriodMs;
    mirror.strSilentAddress = strServerAddress;
}

bool TzkMirrorTable::IsSilent(const std::string& strUrl, std::string& strServerAddress) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_mirrors.find(MirrorOf(strUrl));
    if (found == m_mirrors.end() || !IsSilentLocked(found->second)) {
        return false;
    }
    strServerAddress = found->second.strSilentAddress;
    return true;
}

void TzkMirrorTable::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mirrors.clear();
}

std::string TzkMirrorTable::MirrorOf(const std::string& strUrl) {
    const size_t nScheme = strUrl.find("://");
    const size_t nHostStart = nScheme == std::string::npos ? 0 : nScheme + 3;
    // The host ends at the first slash after "://", or after the start when there is no scheme;
    // with no such slash the whole URL is kept.
    return strUrl.substr(0, strUrl.find('/', nHostStart));
}

} // namespace NETWORK
} // namespace TZK
