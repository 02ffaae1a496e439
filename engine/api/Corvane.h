/*
 * Corvane: the download engine's exported interface.
 *
 * Plain C functions with integer results and narrow (UTF-8) texts. The engine copies every text
 * it is given. Texts it returns are copied into the caller's buffer without a terminating zero,
 * so callers pass zero-filled buffers. No function throws; a null pointer or a negative buffer
 * size is refused with the function's failure value.
 *
 * The callbacks run on engine threads; a host marshals what it receives to its own thread.
 */
#ifndef CORVANE_H
#define CORVANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVANE_API __attribute__((visibility("default")))

/* An opaque value the host gives at registration and gets back on every call. */
typedef intptr_t CorvaneUserValue;

/* Host status codes delivered to StatusCallBack. */
enum {
    CORVANE_STATUS_NOT_READY = 0,       /* no torrents yet, or initialisation still running */
    CORVANE_STATUS_READY = 1,           /* initialisation complete: the host may offer Start */
    CORVANE_STATUS_RESERVED = 2,
    CORVANE_STATUS_VERSION_KNOWN = 3,   /* server configuration loaded; GetCurrentVersion valid */
    CORVANE_STATUS_CHECKING = 4,        /* all downloaded, final check pending or running */
    CORVANE_STATUS_DOWNLOADING = 6,
    CORVANE_STATUS_COMPLETE = 7,        /* every file downloaded and verified */
    CORVANE_STATUS_INIT_FAILED = 9,
    CORVANE_STATUS_DISK_FULL = 10,      /* not enough free space in the download folder */
    CORVANE_STATUS_CHECK_FAILED = 11,   /* a file failed its final check beyond repair */
    CORVANE_STATUS_FILE_FAILED = 12     /* a download file could not be created or loaded */
};

typedef int (*StatusCallBack)(int32_t code, CorvaneUserValue user);
typedef int (*SpeedAndSizeInfoCallBack)(int32_t bytesPerSecond, int64_t downloaded, int64_t total,
                                        CorvaneUserValue user);
typedef int (*InvalidaIPInfoCallBack)(const char* source, const char* address,
                                      CorvaneUserValue user);
/* Writes the zero-terminated text for `key` into `buffer` and returns nonzero, or returns 0 to
 * let the engine use its built-in text. */
typedef int (*LoadTipsCallBack)(const char* key, char* buffer, int bufferSize,
                                CorvaneUserValue user);

CORVANE_API int InitDownEng(const char* clientConfigPath, const char* downloadDir,
                            const char* localVersion);
CORVANE_API int SetLogDirectory(const char* folder);
CORVANE_API int SetDownLoadFileDir(const char* folder);
CORVANE_API int GetDownLoadFileDir(char* buffer, int bufferSize);
CORVANE_API int GetCurrentVersion(char* buffer, int bufferSize);

CORVANE_API int RegStatusCallBack(StatusCallBack callback, CorvaneUserValue user);
CORVANE_API int UnRegStatusCallBack(void);
CORVANE_API int UnRegSpeedAndSizeInfoCallBack(void);
CORVANE_API int RegSpeedAndSizeInfoCallBack(SpeedAndSizeInfoCallBack callback,
                                            CorvaneUserValue user);
CORVANE_API int RegInvalidaIPInfoCallBack(InvalidaIPInfoCallBack callback, CorvaneUserValue user);
CORVANE_API int RegLoadTipsCallBack(LoadTipsCallBack callback, CorvaneUserValue user);

CORVANE_API int StartWork(void);
CORVANE_API int PauseWork(void);
CORVANE_API int ResumeWork(void);
CORVANE_API int ReleaseDownEng(void);

CORVANE_API int ShowMonitorWindow(int left, int top, int minWidth, int minHeight);
CORVANE_API void GetCollectDataInfo(int32_t* natType, int64_t* received, int64_t* fromPeers,
                                    int64_t* uploaded);
CORVANE_API int GetClientPeerID(char* buffer, int bufferSize);

/* What the package description says of one package file, so that a host can check the file it
 * is about to use: `fileName` is the file's path relative to the download folder ('/' between
 * folders). Copies the file's 32-character MD5 text (with a terminator) and stores its size;
 * 1 when the package of the current session has such a file, 0 otherwise (nothing written). */
CORVANE_API int GetPackageFileInfo(const char* fileName, char* md5Buffer, int md5BufferSize,
                                   int64_t* fileSize);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_H */
