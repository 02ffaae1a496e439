/*
 * Keeps a torrent's status figures, which the engine's threads write and the monitor and host
 * read. Byte counters feed UpdateProgressLocked and UpdateUploadRatioLocked, which cache
 * percentage texts under the status lock so readers copy a finished string. Per-address records of
 * sources and served peers live in two maps. Source records are made by AddSource, or by an HTTP
 * RecordRequest; the other per-source calls change only records that already exist. Served-peer
 * records are made by whichever serving call first names that peer.
 */
#include "torrent/TzkTorrent_Status.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace TZK {
namespace CPEER {

using TZK::NETWORK::TzkNetAddress;

namespace {

// AddVerifiedBytes counts a piece as HTTP only for exactly this channel number; every other value
// counts as peers.
constexpr uint32_t kChannelHttp = 1;
// GetCountedSources counts a source in either of these connect states, along with the HTTP
// pseudo-source.
constexpr uint16_t kConnectStateConnected = 5;
constexpr uint16_t kConnectStateServing = 11;

// The value is formatted with two decimals and a literal percent sign, so 25 gives "25.00%"; the
// 32-byte buffer holds any percentage these callers produce.
std::string PercentText(double fPercent) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f%%", fPercent);
    return text;
}

// localtime_r is the reentrant POSIX form, so threads stamping records at the same moment do not
// share one static tm buffer.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Works for both record maps; the caller's record is overwritten only when the address is present
// and is left untouched on a miss.
template <typename Table, typename Record>
bool CopyRecord(const Table& table, const TzkNetAddress& address, Record& record) {
    const auto found = table.find(address);
    if (found == table.end()) {
        return false;
    }
    record = found->second;
    return true;
}

// Steady-clock seconds count from an unspecified epoch, so only the difference between two stamps
// means anything.
uint64_t SteadySeconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

// The lookup is a linear scan of a small fixed table. Numbers without an entry, such as 1, 20, 24,
// negatives or anything above 34, get the fallback text.
const char* GetTorrentStateName(int32_t nState) {
    static const struct {
        int32_t nState;
        const char* szName;
    } kNames[] = {
        {0, "等待启动"},
        {2, "文件准备创建..."},
        {3, "正在创建文件..."},
        {4, "创建文件失败"},
        {5, "等待导入文件..."},
        {6, "正在导入文件..."},
        {7, "导入文件失败"},
        {8, "创建失败-文件路径有问题"},
        {9, "创建失败-磁盘空间不足"},
        {10, "创建失败-其它错误"},
        {11, "暂停"},
        {12, "HTTP下载"},
        {13, "HTTP文件路径有误,请联系本公司"},
        {14, "NAT验证中..."},
        {15, "等待中"},
        {16, "连接服务器"},
        {17, "正在连接服务器..."},
        {18, "已经连接上服务器"},
        {19, "连接服务器失败"},
        {21, "正在登记节点文件..."},
        {22, "登记节点文件进行中..."},
        {23, "登记节点文件失败"},
        {25, "正在向服务器请求节点"},
        {26, "请求节点进行中,请稍候..."},
        {27, "请求节点信息失败"},
        {28, "节点打洞请求中..."},
        {29, "正在下载..."},
        {30, "下载完成"},
        {31, "文件MD5码验证中..."},
        {32, "文件下载结束"},
        {33, "下载失败"},
        {34, "服务器连接失败."},
    };
    for (const auto& entry : kNames) {
        if (entry.nState == nState) {
            return entry.szName;
        }
    }
    return "无效状态";
}

// These are exactly the five creation and loading failures (4, 7, 8, 9 and 10);
// TORRENT_TRACKER_FAILED and the other failures are not included.
bool IsCreationFailedState(int32_t nState) {
    return nState == TORRENT_CREATE_FAILED || nState == TORRENT_LOAD_FAILED ||
           nState == TORRENT_PATH_ERROR || nState == TORRENT_NO_DISK_SPACE ||
           nState == TORRENT_OTHER_ERROR;
}

// Only checking (31) and verified (32) count here; TORRENT_DOWNLOADED (30) does not.
bool IsDownloadedState(int32_t nState) {
    return nState == TORRENT_CHECKING || nState == TORRENT_VERIFIED;
}

// A function-local static is built once on first use and is thread-safe, so every caller compares
// against the same address (0, 0).
const TzkNetAddress& TzkTorrent_Status::HttpSource() {
    static const TzkNetAddress httpSource(0, 0);
    return httpSource;
}

std::string TzkTorrent_Status::GetName() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strName;
}

void TzkTorrent_Status::SetName(const std::string& strName) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strName = strName;
}

std::string TzkTorrent_Status::GetErrorText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strErrorText;
}

void TzkTorrent_Status::SetErrorText(const std::string& strText) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strErrorText = strText;
}

// The sizes are stored without the lock and nothing is recomputed. The progress texts pick up a
// new size only on the next byte update.
void TzkTorrent_Status::SetFileInfo(uint64_t nFileSize, uint32_t nPieceCount) {
    m_nFileSize.store(nFileSize);
    m_nPieceCount.store(nPieceCount);
}

// The bytes count as verified and are split by origin, but no source record is credited, because
// no single source delivered them.
void TzkTorrent_Status::AddDownloadBytes(uint64_t nFromPeers, uint64_t nFromHttp) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nPeerBytes.fetch_add(nFromPeers);
    m_nHttpBytes.fetch_add(nFromHttp);
    m_nVerifiedBytes.fetch_add(nFromPeers + nFromHttp);
    UpdateProgressLocked();
}

// The source record is credited only if AddSource or an HTTP RecordRequest made it; otherwise only
// the totals grow.
void TzkTorrent_Status::AddVerifiedBytes(const TzkNetAddress& source, uint64_t nLength,
                                         uint32_t nChannel) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nVerifiedBytes.fetch_add(nLength);
    (nChannel == kChannelHttp ? m_nHttpBytes : m_nPeerBytes).fetch_add(nLength);
    UpdateProgressLocked();
    if (TzkSourceRecord* pRecord = FindSourceLocked(source)) {
        pRecord->m_nBytesReceived += nLength;
        ++pRecord->m_nPiecesReceived;
    }
}

// The count is clamped at zero: with 100 verified, taking back 300 leaves 0. The peer and HTTP
// totals are not reduced.
void TzkTorrent_Status::TakeBackVerifiedBytes(uint64_t nLength) {
    std::lock_guard<std::mutex> guard(m_lock);
    const uint64_t nVerified = m_nVerifiedBytes.load();
    m_nVerifiedBytes.store(nVerified - std::min(nVerified, nLength));
    UpdateProgressLocked();
}

// Callers hold m_lock, because the cached texts are plain strings. With a size of 0 nothing
// changes, which also avoids dividing by zero.
void TzkTorrent_Status::UpdateProgressLocked() {
    const uint64_t nFileSize = m_nFileSize.load();
    if (nFileSize == 0) {
        return;
    }
    // For example, 512 verified bytes of a 2048-byte file gives 25.0 and the text "25.00%".
    const double fProgress =
        static_cast<double>(m_nVerifiedBytes.load()) * 100.0 / static_cast<double>(nFileSize);
    m_fProgress.store(static_cast<float>(fProgress));
    m_strProgressText = PercentText(fProgress);
    const uint64_t nPeerBytes = m_nPeerBytes.load();
    // The share text is refreshed only once some peer bytes exist, so it keeps "0%" or its last
    // value otherwise.
    if (nPeerBytes != 0) {
        m_strPeerShareText =
            PercentText(static_cast<double>(nPeerBytes) * 100.0 / static_cast<double>(nFileSize));
    }
}

std::string TzkTorrent_Status::GetProgressText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strProgressText;
}

std::string TzkTorrent_Status::GetPeerShareText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strPeerShareText;
}

// No lock is taken because only atomics are read; a size of 0 returns an empty string rather than
// a percentage.
std::string TzkTorrent_Status::GetAllocationText() const {
    const uint64_t nFileSize = m_nFileSize.load();
    if (nFileSize == 0) {
        return std::string();
    }
    return PercentText(static_cast<double>(m_nAllocatedLength.load()) * 100.0 /
                       static_cast<double>(nFileSize));
}

// The first upload to an unknown peer creates its serving record, and the upload ratio is
// refreshed against the verified bytes.
void TzkTorrent_Status::AddUploadBytes(const TzkNetAddress& peer, uint64_t nLength) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nUploadedBytes.fetch_add(nLength);
    TzkServingRecord& record = ServingLocked(peer);
    record.m_nBytesServed += nLength;
    ++record.m_nRequestsServed;
    UpdateUploadRatioLocked();
}

// The ratio is over verified bytes, not the file size, so it can pass 100%: 3000 uploaded over
// 1000 verified gives "300.00%". While nothing is verified, the text keeps its previous value.
void TzkTorrent_Status::UpdateUploadRatioLocked() {
    const uint64_t nVerified = m_nVerifiedBytes.load();
    if (nVerified == 0) {
        return;
    }
    m_strUploadRatioText = PercentText(static_cast<double>(m_nUploadedBytes.load()) * 100.0 /
                                       static_cast<double>(nVerified));
}

std::string TzkTorrent_Status::GetUploadRatioText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strUploadRatioText;
}

// Callers hold m_lock. A missing peer gets a new record stamped with the current local time, so
// any serving call registers the peer.
TzkServingRecord& TzkTorrent_Status::ServingLocked(const TzkNetAddress& peer) {
    auto found = m_serving.find(peer);
    if (found == m_serving.end()) {
        TzkServingRecord record;
        record.m_Address = peer;
        record.m_strFirstSeen = NowText();
        found = m_serving.emplace(peer, std::move(record)).first;
    }
    return found->second;
}

void TzkTorrent_Status::RecordServed(const TzkNetAddress& peer) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++ServingLocked(peer).m_nRequestsReceived;
}

void TzkTorrent_Status::RecordServeAnswer(const TzkNetAddress& peer, uint16_t nCode) {
    std::lock_guard<std::mutex> guard(m_lock);
    ServingLocked(peer).m_nLastAnswer = nCode;
}

// The record is copied out under the lock, so the caller's copy stays consistent after the lock is
// released.
bool TzkTorrent_Status::HasServing(const TzkNetAddress& peer, TzkServingRecord& record) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return CopyRecord(m_serving, peer, record);
}

size_t TzkTorrent_Status::GetServingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_serving.size();
}

TzkSourceRecord* TzkTorrent_Status::FindSourceLocked(const TzkNetAddress& source) {
    const auto found = m_sources.find(source);
    return found != m_sources.end() ? &found->second : nullptr;
}

// A duplicate address is ignored, so the first peer id and first-seen time stay even if a later
// call brings a different id.
void TzkTorrent_Status::AddSource(const TZK::CORE::TzkDigest& peerId,
                                  const TzkNetAddress& address) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_sources.count(address) != 0) {
        return;
    }
    TzkSourceRecord record;
    record.m_PeerId = peerId;
    record.m_Address = address;
    record.m_strFirstSeen = NowText();
    m_sources.emplace(address, std::move(record));
}

// A record is created here only for HTTP requests; a request to a peer source that was never added
// is not counted.
void TzkTorrent_Status::RecordRequest(const TzkNetAddress& source, uint32_t /*nPieceIndex*/,
                                      bool bHttp) {
    std::lock_guard<std::mutex> guard(m_lock);
    TzkSourceRecord* pRecord = FindSourceLocked(source);
    if (pRecord == nullptr && bHttp) {
        TzkSourceRecord record;
        record.m_Address = source;
        record.m_strFirstSeen = NowText();
        pRecord = &m_sources.emplace(source, std::move(record)).first->second;
    }
    if (pRecord != nullptr) {
        ++pRecord->m_nRequests;
        pRecord->m_nLastRequestTime = SteadySeconds();
    }
}

// The map entry for a code starts at zero on first use, so each distinct code gets its own tally.
void TzkTorrent_Status::RecordOutcome(const TzkNetAddress& source, int32_t nCode) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (TzkSourceRecord* pRecord = FindSourceLocked(source)) {
        ++pRecord->m_nAnswers;
        ++pRecord->m_Outcomes[nCode];
    }
}

void TzkTorrent_Status::SetSourceHeldCount(const TzkNetAddress& source, uint32_t nCount) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (TzkSourceRecord* pRecord = FindSourceLocked(source)) {
        pRecord->m_nHeldPieces = nCount;
    }
}

void TzkTorrent_Status::SetSourceState(const TzkNetAddress& source, uint16_t nState) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (TzkSourceRecord* pRecord = FindSourceLocked(source)) {
        pRecord->m_nConnectState = nState;
    }
}

void TzkTorrent_Status::CountPeersRequest(const TzkNetAddress& source) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (TzkSourceRecord* pRecord = FindSourceLocked(source)) {
        ++pRecord->m_nPeersRequests;
    }
}

bool TzkTorrent_Status::HasSource(const TzkNetAddress& source, TzkSourceRecord& record) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return CopyRecord(m_sources, source, record);
}

// The HTTP pseudo-source counts whatever its connect state, but only once its record exists, which
// means after its first HTTP request.
uint32_t TzkTorrent_Status::GetCountedSources() const {
    std::lock_guard<std::mutex> guard(m_lock);
    uint32_t nCount = 0;
    for (const auto& entry : m_sources) {
        const uint16_t nState = entry.second.m_nConnectState;
        if (entry.first == HttpSource() || nState == kConnectStateConnected ||
            nState == kConnectStateServing) {
            ++nCount;
        }
    }
    return nCount;
}

size_t TzkTorrent_Status::GetSourceCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sources.size();
}

// Each speed is a separate atomic store, so a reader between them can see some new and some old
// values.
void TzkTorrent_Status::SetSpeeds(uint32_t nTotal, uint32_t nPeers, uint32_t nHttp,
                                  uint32_t nNetwork) {
    m_nTotalSpeed.store(nTotal);
    m_nPeerSpeed.store(nPeers);
    m_nHttpSpeed.store(nHttp);
    m_nNetworkSpeed.store(nNetwork);
}

// Uploaded bytes, the upload-ratio text, state, file size, the serving table, and each source's
// held count, connect state, outcomes and last request time are all kept.
void TzkTorrent_Status::ResetFigures() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nVerifiedBytes.store(0);
    m_nPeerBytes.store(0);
    m_nHttpBytes.store(0);
    m_nAllocatedLength.store(0);
    m_fProgress.store(0.0f);
    m_strProgressText = "0%";
    m_strPeerShareText = "0%";
    m_strErrorText.clear();
    for (auto& entry : m_sources) {
        TzkSourceRecord& record = entry.second;
        record.m_nBytesReceived = 0;
        record.m_nPiecesReceived = 0;
        record.m_nRequests = 0;
        record.m_nPeersRequests = 0;
        record.m_nAnswers = 0;
    }
}

// Only the source table is emptied; the served peers and all byte figures stay.
void TzkTorrent_Status::ClearSources() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sources.clear();
}

} // namespace CPEER
} // namespace TZK
