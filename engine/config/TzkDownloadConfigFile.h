#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// Progress of a configuration download: (user value, bytes so far, bytes expected (0 while
// unknown), status code, status text, URL being fetched).
using TzkProgressCallback = void (*)(void* pUser, uint64_t nProgress, uint64_t nProgressMax,
                                     uint32_t nStatusCode, const char* szStatusText,
                                     const char* szUrl);

// Downloads one URL to a local file, always fresh from the server (no cached copy), reporting
// progress to the stored callback.
class TzkDownloadConfigFile {
public:
    // Status codes passed to the callback.
    static constexpr uint32_t kStatusBeginDownload = 4;
    static constexpr uint32_t kStatusDownloading = 5;
    static constexpr uint32_t kStatusEndDownload = 6;
    // A configuration package is small; anything beyond this is not one.
    static constexpr int64_t kMaxDownloadSize = 512ll * 1024 * 1024;
    // A server that takes longer to accept, or sends less than kLowSpeedBytes a second for
    // kLowSpeedSeconds (also before its answer begins), is given up: start-up fails with a line
    // naming the URL instead of waiting for it for good.
    static constexpr long kConnectSeconds = 15;
    static constexpr long kLowSpeedSeconds = 30;
    static constexpr long kLowSpeedBytes = 1024;

    TzkDownloadConfigFile() = default;
    virtual ~TzkDownloadConfigFile() = default;
    TzkDownloadConfigFile(const TzkDownloadConfigFile&) = delete;
    TzkDownloadConfigFile& operator=(const TzkDownloadConfigFile&) = delete;

    void SetCallback(TzkProgressCallback pfnCallback, void* pUser) {
        m_pfnCallback = pfnCallback;
        m_pUser = pUser;
    }
    // When the flag becomes true a running download ends (as a failure) within a second.
    void SetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }
    // Replaces kConnectSeconds and kLowSpeedSeconds.
    void SetTimeouts(long nConnectSeconds, long nLowSpeedSeconds) {
        m_nConnectSeconds = nConnectSeconds;
        m_nLowSpeedSeconds = nLowSpeedSeconds;
    }
    const std::string& GetUrl() const { return m_strUrl; }

    // True when the whole body of a successful (2xx) answer is in strLocalPath; a failed
    // download leaves no file behind.
    bool DownloadToFile(const std::string& strUrl, const std::string& strLocalPath);

    // Calls the stored callback; returns false when the download is to be cancelled.
    bool OnProgress(uint64_t nProgress, uint64_t nProgressMax, uint32_t nStatusCode);

private:
    TzkProgressCallback m_pfnCallback = nullptr;
    void* m_pUser = nullptr;
    const std::atomic<bool>* m_pCancel = nullptr;
    std::string m_strUrl;
    long m_nConnectSeconds = kConnectSeconds;
    long m_nLowSpeedSeconds = kLowSpeedSeconds;
};

} // namespace CPEER
} // namespace TZK
