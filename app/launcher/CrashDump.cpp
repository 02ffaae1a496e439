/*
 * Records fatal signals in a text dump using only calls that may run inside a signal handler.
 * InstallCrashHandler fills the globals (dump folder, UTC offset) and loads backtrace's unwinder
 * ahead of time. The handler then builds the file name and the report with Text, a fixed-buffer
 * writer, and with CivilFromDays instead of library time formatting. When no folder was set or the
 * file cannot be created, the report goes to standard error and no memory map is written.
 */
#include "app/launcher/CrashDump.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quarrow {
namespace {

// Everything the handler needs is prepared here: it may only use async-signal-safe calls.
constexpr size_t kPathMax = 4096;
// Empty means no dump file. It is left empty when the folder name is too long to leave room for
// the file name.
char g_folder[kPathMax];
// Taken once at install, where localtime_r may still be called; the handler only adds it to
// time().
long g_utcOffsetSeconds = 0;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Static, so the handler still has a stack after an overflow has used up the thread's own.
alignas(16) char g_alternateStack[64 * 1024];

// Appends into a caller's fixed buffer without allocating. Text past the end is dropped, and the
// buffer always stays terminated.
class Text {
public:
    Text(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }
    Text& Add(const char* text) {
        while (*text != '\0' && m_length + 1 < m_size) {
            m_buffer[m_length++] = *text++;
        }
        m_buffer[m_length] = '\0';
        return *this;
    }
    // The do-while writes "0" for zero. Bases up to 16 use the digit table, so 255 in base 16
    // gives "ff".
    Text& Number(unsigned long long value, unsigned base = 10) {
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < sizeof(digits));
        char reversed[sizeof(digits) + 1];
        for (size_t i = 0; i < count; ++i) {
            reversed[i] = digits[count - 1 - i];
        }
        reversed[count] = '\0';
        return Add(reversed);
    }
    const char* c_str() const { return m_buffer; }
    size_t length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    // Shifts the epoch to 0000-03-01, so each computed year ends with its leap day. Day 0 traces
    // to era 4, day of era 135080, year of era 369, day of year 306 and month index 10. That gives
    // day 1, month 1 and year 369+1600+1 = 1970.
    days += 719468;
    // Floors the division for negative days, so every era holds 146097 days (400 years).
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

int OpenDump() {
    const long long local = static_cast<long long>(time(nullptr)) + g_utcOffsetSeconds;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Integer division truncates toward zero, so a time before 1970 needs the remainder lifted
    // into 0..86399 and the day moved back by one.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char buffer[kPathMax];
    Text path(buffer, sizeof(buffer));
    path.Add(g_folder).Add("/dump").Number(static_cast<unsigned long long>(year)).Add("-");
    // The fields have no zero padding. 50829 seconds into the day gives hour 14, minute 7 and
    // second 9, written " 14_7_9".
    path.Number(month).Add("-").Number(day).Add(" ").Number(static_cast<unsigned>(seconds / 3600));
    path.Add("_").Number(static_cast<unsigned>(seconds / 60 % 60)).Add("_");
    path.Number(static_cast<unsigned>(seconds % 60)).Add("-").Number(static_cast<unsigned>(getpid()));
    // A file with the same second and pid may already exist. Attempts 1 to 99 add ".1" to ".99"
    // before ".dmp".
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char candidate[kPathMax];
        Text full(candidate, sizeof(candidate));
        full.Add(path.c_str());
        if (attempt > 0) {
            full.Add(".").Number(attempt);
        }
        full.Add(".dmp");
        const int fd =
            open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only EEXIST moves on to the next name. Any other failure returns -1 at once, and the
        // report then goes to standard error.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void CopyMaps(int fd) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(maps, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        WriteAll(fd, chunk, static_cast<size_t>(got));
    }
    close(maps);
}

void OnFatalSignal(int signo, siginfo_t* info, void* /*context*/) {
    const int savedErrno = errno;
    const int fd = g_folder[0] != '\0' ? OpenDump() : -1;
    const int out = fd >= 0 ? fd : STDERR_FILENO;
    char buffer[512];
    Text head(buffer, sizeof(buffer));
    head.Add("QuarrowEx crashed\nsignal ").Number(static_cast<unsigned>(signo));
    head.Add("\naddress 0x").Number(reinterpret_cast<unsigned long long>(info->si_addr), 16);
    head.Add("\nthread ").Number(static_cast<unsigned long long>(syscall(SYS_gettid)));
    head.Add("\nbacktrace:\n");
    // The head goes to whichever output was chosen; backtrace_symbols_fd writes the frames there
    // without allocating.
    WriteAll(out, head.c_str(), head.length());
    void* frames[64];
    const int depth = backtrace(frames, 64);
    backtrace_symbols_fd(frames, depth, out);
    if (fd >= 0) {
        WriteAll(fd, "memory map:\n", 12);
        CopyMaps(fd);
        close(fd);
        const char kSaid[] = "QuarrowEx: a crash dump was written to the deployment folder\n";
        WriteAll(STDERR_FILENO, kSaid, sizeof(kSaid) - 1);
    }
    errno = savedErrno;
    // End by the same signal, so that whoever waits for the process learns what happened.
    signal(signo, SIG_DFL);
    // The handler's own signal stays blocked until the handler returns. At that point the
    // re-raised signal, now with its default action, ends the process.
    raise(signo);
}

} // namespace

void InstallCrashHandler(const std::string& folder) {
    // A folder of 4032 bytes or more leaves g_folder empty. The 64 bytes held back from kPathMax
    // are for the file name.
    const size_t length = folder.size() < kPathMax - 64 ? folder.size() : 0;
    std::memcpy(g_folder, folder.data(), length);
    g_folder[length] = '\0';

    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        // tm_gmtoff is the offset east of UTC in seconds, for example 3600 for one hour ahead. If
        // localtime_r fails, the offset stays 0 and dumps are named in UTC.
        g_utcOffsetSeconds = local.tm_gmtoff;
    }
    // backtrace loads its unwinder on first use, which is not safe inside a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    // Applies to the calling thread only.
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process instead of recursing. SA_ONSTACK runs the handler on the alternate stack where
    // one is set.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signo : kSignals) {
        sigaction(signo, &action, nullptr);
    }
}

} // namespace quarrow
