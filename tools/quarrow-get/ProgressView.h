#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

// Shows the download's progress: on a terminal one line redrawn in place (bar, percentage,
// sizes, speed, time left); otherwise a plain line every few seconds, for logs. The speed is
// that of the verified bytes over the last seconds, which is what the time left depends on.
class ProgressView {
public:
    using Clock = std::chrono::steady_clock;

    ProgressView(std::FILE* out, bool terminal);

    // Called about every 200 ms with the engine's figures.
    void Update(int64_t downloaded, int64_t total, const char* stage,
                Clock::time_point now = Clock::now());
    // Ends the redrawn line so that further output starts on a line of its own.
    void Finish();

    static std::string FormatSize(int64_t bytes);
    static std::string FormatDuration(int64_t seconds);

private:
    struct Sample {
        Clock::time_point when;
        int64_t downloaded;
    };

    int64_t BytesPerSecond(int64_t downloaded, Clock::time_point now);
    std::string Line(int64_t downloaded, int64_t total, int64_t bytesPerSecond, const char* stage,
                     int barWidth) const;

    std::FILE* m_out;
    bool m_terminal;
    bool m_drawn = false;
    std::deque<Sample> m_samples;
    std::optional<Clock::time_point> m_lastPlainLine;
};
