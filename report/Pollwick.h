/*
 * Pollwick: the action report library's exported interface.
 *
 * A host initialises the library once with the report service's address, hands it report
 * records, and shuts it down at the end. Each record is turned at once, on the caller's thread,
 * into a signed and scrambled request text that the library's own worker thread sends as one
 * HTTP request. Delivery is fire-and-forget: nothing is confirmed and nothing is retried.
 *
 * Plain C functions with narrow (UTF-8) texts. The library copies everything it needs before a
 * call returns. No function throws; a null pointer or a text that does not fit is refused with
 * the function's failure value. Hosts load the library at run time and resolve the four names
 * with dlsym; the function pointer types below match them.
 */
#ifndef POLLWICK_H
#define POLLWICK_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POLLWICK_API __attribute__((visibility("default")))

/* The report service the library talks to when its host names none; the program passes the
 * same host. A deployment sets its real service here. */
#define POLLWICK_DEFAULT_HOST "stats.brimble.example"

/* Longest host name, url and method text the library keeps (bytes, without terminator). */
#define POLLWICK_MAX_SETTING_TEXT 259

/* Where to send reports. Port keeps its low 16 bits. Method "get" or "GET" sends each report as
 * the query of a GET request; any other text sends it as the body of a POST. */
typedef struct ReportServerInfo {
    const char* HostName;
    int32_t Port;
    const char* Url;
    const char* Method;
    int32_t gameID;
    int32_t gameType;
} ReportServerInfo;

/* One report. A null text counts as empty; reserved fields are not sent. */
typedef struct ReportRequest {
    int32_t game_id;
    int32_t server_id;
    int32_t act_id;
    int32_t act_result;
    int32_t act_time;
    int32_t c_type;
    const char* acount;
    const char* role_name;
    const char* c_ip;
    const char* reserved1;
    const char* server_ip;
    const char* web_ip;
    const char* http_stat;
    const char* start_time;
    const char* reserved2;
    const char* reserved3;
    const char* extend_data;
    int32_t extra_count;  /* with extra_bytes, appended to extend_data when not 0 */
    uint64_t extra_bytes; /* sent in KiB */
    int32_t reserved4;
    int32_t reserved5;
} ReportRequest;

/* Starts the library (its worker thread on first use, with the settings of "webconfig.ini" next
 * to the library file, or the built-in ones). A null info keeps the current settings; otherwise
 * info's fields replace them and each report's own game_id and c_type are sent from then on.
 * False when info holds a null, oversize or control-character text, or when the worker cannot
 * be started; nothing changes then. */
POLLWICK_API bool Initialize(const ReportServerInfo* info);

/* Initialize with the settings of section "PollwickReq" of the INI file at iniPath. False when
 * the file does not exist or a key is missing or invalid; nothing is initialised then. */
POLLWICK_API bool InitializeEx(const char* iniPath);

/* Queues one report. 0 when the library is not initialised or the report was refused (a text
 * too long to send); nonzero when it was queued. */
POLLWICK_API int SendRequest(const ReportRequest* request);

/* Waits until every queued report has been sent (or found undeliverable), at most timeoutMs
 * milliseconds. True when nothing is left to send; false on time-out or when not initialised.
 * For hosts about to call Unitialize at exit, which drops what still waits. */
POLLWICK_API bool WaitForSent(int timeoutMs);

/* Stops the worker (the request in progress completes, waiting reports are dropped) and
 * forgets the settings. Nothing when not initialised. */
POLLWICK_API void Unitialize(void);

typedef bool (*PollwickInitializeFn)(const ReportServerInfo* info);
typedef bool (*PollwickInitializeExFn)(const char* iniPath);
typedef int (*PollwickSendRequestFn)(const ReportRequest* request);
typedef void (*PollwickUnitializeFn)(void);
typedef bool (*PollwickWaitForSentFn)(int timeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* POLLWICK_H */
