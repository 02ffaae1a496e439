#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// A real nginx serving a folder on 127.0.0.1 with a generated configuration in a private
// folder; stopped (with its workers) when the object goes away.
class NginxServer {
public:
    struct Options {
        std::filesystem::path root;      // the folder served at "/"
        std::string extraServerConfig;   // lines added inside the server block
        std::string extraHttpConfig;     // lines added inside the http block
        // Run inside this network namespace (ip netns exec), listening on address:80.
        std::string netns;
        std::string address;
    };

    explicit NginxServer(const Options& options);
    ~NginxServer();

    uint16_t port() const { return m_port; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>" (or the namespace's address)
    std::filesystem::path accessLog() const { return m_dir / "access.log"; }

private:
    TempDir m_dir{"quarrow-nginx"};
    uint16_t m_port = 0;
    std::string m_address = "127.0.0.1";
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace testsupport
