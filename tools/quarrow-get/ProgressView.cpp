/*
 * Turns the engine's byte counts into progress output. BytesPerSecond keeps a sliding window of
 * samples across calls, Line formats bar, percentage, sizes, speed and time left, and Update
 * either redraws one terminal line in place with a carriage return or prints a plain line at most
 * every kPlainLineInterval. Finish ends a redrawn line. The members m_samples, m_drawn and
 * m_lastPlainLine carry the state between these calls.
 */
#include "ProgressView.h"

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kPlainLineInterval = std::chrono::seconds(5);
// The speed is averaged over this much time; a shorter span shows no speed yet.
constexpr auto kRateWindow = std::chrono::seconds(5);
// Until the samples span this long, the speed shows as 0 and no ETA is given.
constexpr auto kShortestRateSpan = std::chrono::milliseconds(900);

// Asks the terminal for its width through the output's descriptor; 80 columns when the call fails
// or reports zero.
int TerminalWidth(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

ProgressView::ProgressView(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

// Divides by 1024 up to TiB. Examples: 1023 gives "1023 B", 1536 gives "1.5 KiB", and a negative
// count is clamped to "0 B".
std::string ProgressView::FormatSize(int64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(std::max<int64_t>(bytes, 0));
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}

// Examples: 125 gives "2m05s" and 3725 gives "1h02m"; the hour form drops the seconds.
std::string ProgressView::FormatDuration(int64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof(text), "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    } else {
        std::snprintf(text, sizeof(text), "%lldm%02llds", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

int64_t ProgressView::BytesPerSecond(int64_t downloaded, Clock::time_point now) {
    // A repaired file takes bytes back: measure afresh from there.
    if (!m_samples.empty() && downloaded < m_samples.back().downloaded) {
        // Starts over from this sample.
        m_samples.clear();
    }
    m_samples.push_back({now, downloaded});
    // Drops the oldest sample only while the next one is also at least kRateWindow old. The front
    // therefore stays the newest sample at or beyond 5 s, and two samples always remain.
    while (m_samples.size() > 2 && now - m_samples[1].when >= kRateWindow) {
        m_samples.pop_front();
    }
    const auto span = now - m_samples.front().when;
    if (span < kShortestRateSpan) {
        return 0;
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    // Example: 10485760 bytes more over 5000 ms gives 2097152 bytes/s. The divisor is at least 900
    // here, never zero.
    return (downloaded - m_samples.front().downloaded) * 1000 / milliseconds;
}

// The fraction is 0 when the total is unknown and clamped to 0..1. The bar gets fraction*barWidth
// '#' marks, truncated, so 0.5 of 40 gives 20. A barWidth of 0 leaves the bar out.
std::string ProgressView::Line(int64_t downloaded, int64_t total, int64_t bytesPerSecond,
                               const char* stage, int barWidth) const {
    const double fraction =
        total > 0
            ? std::clamp(static_cast<double>(downloaded) / static_cast<double>(total), 0.0, 1.0)
            : 0.0;
    std::string line;
    if (barWidth > 0) {
        const int filled = static_cast<int>(fraction * barWidth);
        line = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(barWidth - filled), '-') + "] ";
    }
    char figures[160];
    std::snprintf(figures, sizeof(figures), "%5.1f%%  %s / %s  %s/s", fraction * 100.0,
                  FormatSize(downloaded).c_str(), FormatSize(total).c_str(),
                  FormatSize(bytesPerSecond).c_str());
    line += figures;
    // Time left is the remaining bytes divided by the speed, in whole seconds; it is omitted while
    // the speed is still 0.
    if (bytesPerSecond > 0 && total > downloaded) {
        line += "  ETA " + FormatDuration((total - downloaded) / bytesPerSecond);
    }
    if (stage != nullptr && *stage != '\0') {
        line += std::string("  ") + stage;
    }
    return line;
}

void ProgressView::Update(int64_t downloaded, int64_t total, const char* stage,
                          Clock::time_point now) {
    const int64_t bytesPerSecond = BytesPerSecond(downloaded, now);
    if (m_terminal) {
        const int width = TerminalWidth(m_out);
        // The first pass, without a bar, only measures the text. The bar then takes up to 40 of
        // the columns left after 4 more; for example, width 100 with 60 characters of text gives
        // 36.
        std::string line = Line(downloaded, total, bytesPerSecond, stage, 0);
        const int barWidth = std::clamp(width - static_cast<int>(line.size()) - 4, 0, 40);
        line = Line(downloaded, total, bytesPerSecond, stage, barWidth);
        // Pads or truncates to one column less than the width, so the spaces overwrite the rest of
        // a longer previous line.
        line.resize(static_cast<size_t>(std::max(width - 1, 0)), ' ');
        std::fprintf(m_out, "\r%s", line.c_str());
        std::fflush(m_out);
        // Tells Finish that a newline is owed.
        m_drawn = true;
        return;
    }
    // The first call always prints; later ones only once the interval has passed.
    if (!m_lastPlainLine || now - *m_lastPlainLine >= kPlainLineInterval) {
        m_lastPlainLine = now;
        std::fprintf(m_out, "%s\n", Line(downloaded, total, bytesPerSecond, stage, 0).c_str());
        std::fflush(m_out);
    }
}

// Writes a newline only after a terminal redraw and clears m_drawn, so repeated calls add no blank
// lines.
void ProgressView::Finish() {
    if (m_drawn) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_drawn = false;
    }
}
