/*
 * Builds the plain query text of one report. A signature is formed over its identifying fields,
 * and every field is then appended as a key=value pair joined by '&', ending with the extend_data
 * extension. It also supplies the local wall-clock time that becomes the query's end time. A
 * report whose signature cannot be formed yields no query.
 */
#include "ReportQuery.h"

#include "DecimalText.h"
#include "Signature.h"

#include <chrono>
#include <ctime>

namespace pollwick {

std::string ExtensionText(const std::string& extendData, int32_t extraCount, uint64_t extraBytes) {
    std::string extension;
    // Text "abc" with count 2 and 3072 bytes gives "|abc|" here and "|abc|2|3|" after the count.
    if (!extendData.empty()) {
        extension = "|" + extendData + "|";
    }
    if (extraCount != 0) {
        // Without text, the two empty bars keep the count in its usual position: count 2 and 3072
        // bytes give "||2|3|".
        if (extendData.empty()) {
            extension += "||";
        }
        // Integer division truncates, so 1023 bytes are reported as 0 KiB.
        extension += DecimalText(extraCount) + "|" + std::to_string(extraBytes / 1024) + "|";
    }
    return extension;
}

std::optional<std::string> BuildQuery(const ReportRecord& record, const QueryContext& context) {
    // Signed with the context's game id, the same value sent as game_id, so the service can
    // recompute the signature from the query.
    const auto signature = Signature(context.gameID, record.serverId, record.actId, record.acount);
    if (!signature) {
        return std::nullopt;
    }
    std::string query;
    query += "game_id=" + DecimalText(context.gameID, 3);
    query += "&c_type=" + DecimalText(context.gameType, 3);
    query += "&act_id=" + DecimalText(record.actId, 6);
    query += "&server_id=" + DecimalText(record.serverId);
    query += "&acount=" + record.acount;
    query += "&v_key=" + *signature;
    query += "&mac_addr=" + context.macText;
    query += "&start_time=" + record.startTime;
    // The handover time rather than the send time, so time spent in the queue does not shift it.
    query += "&end_time=" + std::to_string(context.nowMs);
    query += "&server_ip=" + record.serverIp;
    query += "&role_name=" + record.roleName;
    query += "&act_result=" + DecimalText(record.actResult);
    query += "&act_time=" + DecimalText(record.actTime);
    query += "&c_ip=" + record.cIp;
    query += "&web_ip=" + record.webIp;
    query += "&http_stat=" + record.httpStat;
    query +=
        "&extend_data=" + ExtensionText(record.extendData, record.extraCount, record.extraBytes);
    return query;
}

int64_t LocalEpochMilliseconds() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r fills tm_gmtoff, the local offset east of UTC in seconds. Adding it turns the
    // UTC count into wall-clock milliseconds; at UTC+2, for example, 7,200,000 is added.
    localtime_r(&seconds, &local);
    const auto utcMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return static_cast<int64_t>(utcMs) + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

} // namespace pollwick
