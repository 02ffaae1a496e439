#pragma once

#include "report/Pollwick.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// The library's own copy of a ReportRequest: the caller's texts may go away as soon as
// SendRequest returns.
struct ReportRecord {
    int32_t gameId = 0;
    int32_t serverId = 0;
    int32_t actId = 0;
    int32_t actResult = 0;
    int32_t actTime = 0;
    int32_t cType = 0;
    std::string acount;
    std::string roleName;
    std::string cIp;
    std::string serverIp;
    std::string webIp;
    std::string httpStat;
    std::string startTime;
    std::string extendData;
    int32_t extraCount = 0;
    uint64_t extraBytes = 0;
};

// Copies the fields that are sent; a null text becomes empty. Nothing when a text is longer than
// `maxText` bytes: such a report could never be sent, and its texts are not read further.
std::optional<ReportRecord> CopyReportRequest(const ReportRequest& request, size_t maxText);

} // namespace pollwick
