/*
 * Starts capture_server.py from the source tree on a free loopback port; the script writes each
 * request it receives as a .http file in a temporary requests folder. Those files are parsed back
 * into CapturedRequest values. The constructor waits until the port accepts connections and
 * otherwise throws with the server log. Requests reads the files sorted by name, and
 * WaitForRequests polls the file count until it reaches a given number or the deadline passes.
 */
#include "CaptureServer.h"

#include "Loopback.h"
#include "WaitFor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace reporttest {
namespace {

// Names compare without regard to ASCII case, as HTTP header names do; the cast to unsigned char
// keeps tolower defined for bytes above 127.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

CapturedRequest ParseCapture(const std::string& data) {
    CapturedRequest request;
    // Everything after the first blank line is kept as the body, byte for byte.
    const size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        throw std::runtime_error("capture without header end");
    }
    request.body = data.substr(headEnd + 4);
    size_t lineStart = 0;
    bool first = true;
    // Lines are split on CRLF up to the header end. The first is the request line, split at its
    // first and last space, so "GET /a?b HTTP/1.1" gives method GET and target "/a?b".
    while (lineStart < headEnd) {
        size_t lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            const size_t space = line.find(' ');
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
            first = false;
            continue;
        }
        // Each later line splits at its first ": ". Names keep their case and repeated names are
        // all kept, which HeaderCount relies on.
        const size_t colon = line.find(": ");
        request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return request;
}

// Only files ending in .http count. Sorting by name gives a fixed order, since directory_iterator
// lists entries in no set order.
std::vector<std::filesystem::path> CaptureFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".http") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Debian's interpreter (scripts/install-deps) when present: version-manager shims on PATH can
// take longer to start than a whole test.
std::string PythonInterpreter() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

} // namespace

// Returns the value of the first matching header in capture order.
std::optional<std::string> CapturedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

size_t CapturedRequest::HeaderCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(
        headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); }));
}

// The script is found through QUARROW_SOURCE_DIR; without it construction throws before anything
// is started.
CaptureServer::CaptureServer(Mode mode) : m_dir("pollwick-capture") {
    const char* source = std::getenv("QUARROW_SOURCE_DIR");
    if (source == nullptr) {
        throw std::runtime_error("QUARROW_SOURCE_DIR is not set");
    }
    std::filesystem::create_directory(m_dir / "requests");
    m_port = testsupport::FreeTcpPort();
    // The mode becomes the script's --mode argument: "ok", "error", or "silent" for any other
    // value.
    const char* modeName = mode == Mode::Ok ? "ok" : mode == Mode::Error ? "error" : "silent";
    testsupport::ChildProcess::Options options;
    options.stderrPath = (m_dir / "server.log").string();
    m_process = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{
            PythonInterpreter(), std::string(source) + "/tests/report/capture_server.py", "--port",
            std::to_string(m_port), "--out", (m_dir / "requests").string(), "--mode", modeName},
        options);
    // The listener gets up to ten seconds; on timeout the server's stderr log is put into the
    // exception message.
    if (!testsupport::WaitForTcpListener(m_port, std::chrono::seconds(10))) {
        throw std::runtime_error("capture server did not start: " +
                                 testsupport::ReadFile(m_dir / "server.log"));
    }
}

std::vector<CapturedRequest> CaptureServer::Requests() const {
    std::vector<CapturedRequest> requests;
    for (const auto& file : CaptureFiles(m_dir / "requests")) {
        requests.push_back(ParseCapture(testsupport::ReadFile(file)));
    }
    return requests;
}

// Only counts capture files, without parsing them, and returns whether at least count existed
// before the deadline.
bool CaptureServer::WaitForRequests(size_t count, std::chrono::milliseconds deadline) const {
    return testsupport::WaitFor([&] { return CaptureFiles(m_dir / "requests").size() >= count; },
                                deadline);
}

} // namespace reporttest
