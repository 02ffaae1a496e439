/*
 * Starts a real nginx for tests with a configuration written into a private TempDir, retrying when
 * it does not come up. The constructor writes nginx.conf, starts nginx as a ChildProcess,
 * optionally through ip netns exec, and keeps it only once a connection or an HTTP request
 * succeeds. baseUrl combines the chosen address and port, and the destructor stops the process.
 */
#include "NginxServer.h"

#include "Loopback.h"
#include "WaitFor.h"

#include <stdexcept>

namespace testsupport {

namespace {

// Whether something answers HTTP at url from inside the namespace, within the deadline.
bool WaitForListenerIn(const std::string& netns, const std::string& url,
                       std::chrono::milliseconds deadline) {
    // curl exits 0 for any HTTP answer, even 404, so reaching the server is enough; each probe is
    // capped at 1 s by curl and 3 s by RunCommand.
    return WaitFor(
        [&] {
            return RunCommand({"ip", "netns", "exec", netns, "curl", "-s", "-o", "/dev/null",
                               "--max-time", "1", url + "/"},
                              std::chrono::seconds(3))
                       .status == 0;
        },
        deadline, std::chrono::milliseconds(50));
}

} // namespace

NginxServer::NginxServer(const Options& options) {
    // m_dir is created before the constructor body runs, so its path can be used here at once.
    const auto conf = m_dir / "nginx.conf";
    // A port found free can be taken by someone else before nginx binds it: try a few.
    const bool bInNamespace = !options.netns.empty();
    if (bInNamespace) {
        m_address = options.address;
    }
    for (int attempt = 0; attempt < 5 && !m_process; ++attempt) {
        // A namespace of the test's own has every port free.
        m_port = bInNamespace ? 80 : FreeTcpPort();
        const std::string dir = m_dir.path().string();
        // nginx runs in the foreground without a master process, so the ChildProcess is the
        // serving process itself, and every pid, log and temp path lies in m_dir so no system
        // folder is needed.
        WriteFile(conf, "daemon off;\n"
                        "master_process off;\n"
                        "worker_processes 1;\n"
                        "pid " +
                            dir +
                            "/nginx.pid;\n"
                            "error_log " +
                            dir +
                            "/error.log warn;\n"
                            "events { worker_connections 256; }\n"
                            "http {\n"
                            "  access_log " +
                            dir +
                            "/access.log;\n"
                            "  client_body_temp_path " +
                            dir +
                            "/body;\n"
                            "  proxy_temp_path " +
                            dir +
                            "/proxy;\n"
                            "  fastcgi_temp_path " +
                            dir +
                            "/fastcgi;\n"
                            "  uwsgi_temp_path " +
                            dir +
                            "/uwsgi;\n"
                            "  scgi_temp_path " +
                            dir +
                            "/scgi;\n"
                            "  default_type application/octet-stream;\n"
                            "  sendfile on;\n"
                            "  keepalive_requests 100000;\n" +
                            options.extraHttpConfig +
                            "\n"
                            "  server {\n"
                            "    listen " +
                            m_address + ":" + std::to_string(m_port) +
                            ";\n"
                            "    root " +
                            std::filesystem::absolute(options.root).string() + ";\n" +
                            options.extraServerConfig +
                            "\n"
                            "  }\n"
                            "}\n");
        ChildProcess::Options processOptions;
        processOptions.stderrPath = (m_dir / "stderr.log").string();
        // -p sets the prefix to m_dir and -e sends startup errors to the same error.log the
        // configuration names.
        std::vector<std::string> argv = {"/usr/sbin/nginx", "-p", dir, "-c", conf.string(), "-e",
                                         dir + "/error.log"};
        if (bInNamespace) {
            argv.insert(argv.begin(), {"ip", "netns", "exec", options.netns});
        }
        // When nginx does not answer within 5 s, process is destroyed at the end of the iteration,
        // ending that attempt's process group before the next try.
        auto process = std::make_unique<ChildProcess>(argv, processOptions);
        const bool bListening =
            bInNamespace ? WaitForListenerIn(options.netns, baseUrl(), std::chrono::seconds(5))
                         : WaitForTcpListener(m_port, std::chrono::seconds(5));
        if (bListening) {
            m_process = std::move(process);
        }
    }
    if (!m_process) {
        throw std::runtime_error("nginx did not start; see " + (m_dir / "error.log").string());
    }
}

NginxServer::~NginxServer() {
    if (m_process) {
        // stop() uses its default grace: SIGTERM first, then SIGKILL to the group.
        m_process->stop();
    }
}

std::string NginxServer::baseUrl() const {
    return "http://" + m_address + ":" + std::to_string(m_port);
}

} // namespace testsupport
