#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reporttest {

// One request as the capture server received it.
struct CapturedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any case), or nothing.
    std::optional<std::string> Header(const std::string& name) const;
    size_t HeaderCount(const std::string& name) const;
};

// A stand-in report service on 127.0.0.1 (capture_server.py), stopped with the object.
class CaptureServer {
public:
    enum class Mode { Ok, Error, Silent };

    explicit CaptureServer(Mode mode = Mode::Ok);
    uint16_t port() const { return m_port; }

    // Everything received so far, in arrival order.
    std::vector<CapturedRequest> Requests() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds deadline) const;

private:
    testsupport::TempDir m_dir;
    uint16_t m_port = 0;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

} // namespace reporttest
