#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// Shows the download's progress: on a terminal one line redrawn in place (bar, percentage,
// sizes, speed, time left); otherwise a plain line every few seconds, for logs.
class ProgressView {
public:
    ProgressView(std::FILE* out, bool terminal);

    // Called about every 200 ms with the engine's figures.
    void Update(int64_t downloaded, int64_t total, int32_t bytesPerSecond, const char* stage);
    // Ends the redrawn line so that further output starts on a line of its own.
    void Finish();

    static std::string FormatSize(int64_t bytes);
    static std::string FormatDuration(int64_t seconds);

private:
    std::string Line(int64_t downloaded, int64_t total, int32_t bytesPerSecond,
                     const char* stage, int barWidth) const;

    std::FILE* m_out;
    bool m_terminal;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_lastPlainLine{};
};
