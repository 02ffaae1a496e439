/*
 * Keeps a quiet-period deadline per mirror, keyed by MirrorOf, in a map guarded by m_lock. Mark
 * sets or renews the deadline to now plus kQuietPeriod along with the address to report; IsSilent
 * answers from it. MirrorOf cuts URLs exactly as TzkMirrorTable's does.
 */
#include "http/TzkSilentMirrors.h"

namespace TZK {
namespace NETWORK {

TzkSilentMirrors& TzkSilentMirrors::Shared() {
    static TzkSilentMirrors mirrors;
    return mirrors;
}

void TzkSilentMirrors::Mark(const std::string& strUrl, const std::string& strServerAddress) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_silences[MirrorOf(strUrl)] =
        Silence{std::chrono::steady_clock::now() + kQuietPeriod, strServerAddress};
}

bool TzkSilentMirrors::IsSilent(const std::string& strUrl, std::string& strServerAddress) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_silences.find(MirrorOf(strUrl));
    if (found == m_silences.end()) {
        return false;
    }
    if (std::chrono::steady_clock::now() < found->second.until) {
        strServerAddress = found->second.strServerAddress;
        return true;
    }
    // An expired entry is removed on the first query after its deadline, so only IsSilent and
    // Clear ever shrink the map.
    m_silences.erase(found);
    return false;
}

void TzkSilentMirrors::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_silences.clear();
}

std::string TzkSilentMirrors::MirrorOf(const std::string& strUrl) {
    const size_t nScheme = strUrl.find("://");
    const size_t nHostStart = nScheme == std::string::npos ? 0 : nScheme + 3;
    return strUrl.substr(0, strUrl.find('/', nHostStart));
}

} // namespace NETWORK
} // namespace TZK
