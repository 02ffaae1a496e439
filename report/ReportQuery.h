#pragma once

#include "ReportRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// What a query takes besides the report itself.
struct QueryContext {
    int32_t gameID = 0;
    int32_t gameType = 0;
    std::string macText; // the machine's first adapter address, or empty
    int64_t nowMs = 0;   // LocalEpochMilliseconds() when the report was handed over
};

// The "extend_data" value: |text| when there is text, then count|KiB| when the count is not 0,
// so |text|count|kib|, ||count|kib| or |text|; empty when there is neither.
std::string ExtensionText(const std::string& extendData, int32_t extraCount, uint64_t extraBytes);

// The query text of one report, its fields in the order the report service reads them and
// inserted as they are (the whole text is scrambled before it leaves). Nothing when the
// report's account does not fit the signature.
std::optional<std::string> BuildQuery(const ReportRecord& record, const QueryContext& context);

// Milliseconds from 1 January 1970 00:00 to the current local (not UTC) time: the service
// reads report times as the user's wall clock.
int64_t LocalEpochMilliseconds();

} // namespace pollwick
