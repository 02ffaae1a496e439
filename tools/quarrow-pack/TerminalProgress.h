#pragma once

#include <cstdint>
#include <cstdio>

namespace quarrowpack {

// A one-line progress display (share, bytes and speed) redrawn in place; shown only when the
// stream is a terminal, so logs and pipes stay clean.
class TerminalProgress {
public:
    TerminalProgress(std::FILE* stream, bool enabled);
    void Update(uint64_t done, uint64_t total);
    void Finish();

private:
    std::FILE* m_stream;
    bool m_enabled;
    bool m_drawn = false;
    uint64_t m_startMs;
};

} // namespace quarrowpack
