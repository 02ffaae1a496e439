/*
 * Draws the hashing progress line. The constructor records the start time and decides once whether
 * drawing is on. Update rewrites the line in place after a carriage return, and Finish ends it
 * with a newline if anything was drawn.
 */
#include "TerminalProgress.h"

#include "platform/SteadyClock.h"

#include <unistd.h>

namespace quarrowpack {

namespace {

double Mebibytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

// The terminal test runs only here, so Update and Finish do nothing when the stream is a pipe or a
// file.
TerminalProgress::TerminalProgress(std::FILE* stream, bool enabled)
    : m_stream(stream), m_enabled(enabled && isatty(fileno(stream)) != 0),
      m_startMs(platform::SteadyMilliseconds()) {}

void TerminalProgress::Update(uint64_t done, uint64_t total) {
    if (!m_enabled) {
        return;
    }
    const uint64_t elapsedMs = platform::SteadyMilliseconds() - m_startMs;
    const double share =
        total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
    const double speed =
        elapsedMs == 0 ? 0.0 : Mebibytes(done) * 1000.0 / static_cast<double>(elapsedMs);
    constexpr int kBarWidth = 30;
    // A share of 50.0 fills 15 of 30 cells: %.*s prints 15 '#' and %*s pads 15 spaces.
    const int filled = static_cast<int>(share * kBarWidth / 100.0);
    std::fprintf(m_stream, "\rhashing [%.*s%*s] %5.1f%%  %.1f of %.1f MiB  %.1f MiB/s ", filled,
                 "##############################", kBarWidth - filled, "", share, Mebibytes(done),
                 Mebibytes(total), speed);
    std::fflush(m_stream);
    m_drawn = true;
}

void TerminalProgress::Finish() {
    if (m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        m_drawn = false;
    }
}

} // namespace quarrowpack
