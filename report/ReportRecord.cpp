/*
 * Copies a caller's ReportRequest into an owned ReportRecord. Numeric fields are taken as they
 * are, and each sent text goes through a bounded length check. The record either holds every text
 * or is not produced at all.
 */
#include "ReportRecord.h"

#include <cstring>

namespace pollwick {
namespace {

// Copies `text` into `copy`; false when it is longer than `maxText` bytes.
bool CopyText(const char* text, size_t maxText, std::string& copy) {
    if (text == nullptr) {
        copy.clear();
        return true;
    }
    // strnlen reads at most maxText + 1 bytes, so a long caller text is never scanned past that
    // point. Finding that many non-zero bytes means it is too long: with maxText 3, "abcd" gives 4
    // > 3.
    const size_t length = strnlen(text, maxText + 1);
    if (length > maxText) {
        return false;
    }
    copy.assign(text, length);
    return true;
}

} // namespace

std::optional<ReportRecord> CopyReportRequest(const ReportRequest& request, size_t maxText) {
    ReportRecord record;
    record.gameId = request.game_id;
    record.serverId = request.server_id;
    record.actId = request.act_id;
    record.actResult = request.act_result;
    record.actTime = request.act_time;
    record.cType = request.c_type;
    record.extraCount = request.extra_count;
    record.extraBytes = request.extra_bytes;
    // The && chain stops at the first text that does not fit, leaving the later texts unread.
    // Reserved texts are never copied.
    const bool fits = CopyText(request.acount, maxText, record.acount) &&
                      CopyText(request.role_name, maxText, record.roleName) &&
                      CopyText(request.c_ip, maxText, record.cIp) &&
                      CopyText(request.server_ip, maxText, record.serverIp) &&
                      CopyText(request.web_ip, maxText, record.webIp) &&
                      CopyText(request.http_stat, maxText, record.httpStat) &&
                      CopyText(request.start_time, maxText, record.startTime) &&
                      CopyText(request.extend_data, maxText, record.extendData);
    if (!fits) {
        return std::nullopt;
    }
    return record;
}

} // namespace pollwick
