#include "NginxServer.h"

#include "Loopback.h"

#include <stdexcept>

namespace testsupport {

NginxServer::NginxServer(const Options& options) {
    const auto conf = m_dir / "nginx.conf";
    // A port found free can be taken by someone else before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5 && !m_process; ++attempt) {
        m_port = FreeTcpPort();
        const std::string dir = m_dir.path().string();
        WriteFile(conf,
                  "daemon off;\n"
                  "master_process off;\n"
                  "worker_processes 1;\n"
                  "pid " + dir + "/nginx.pid;\n"
                  "error_log " + dir + "/error.log warn;\n"
                  "events { worker_connections 256; }\n"
                  "http {\n"
                  "  access_log " + dir + "/access.log;\n"
                  "  client_body_temp_path " + dir + "/body;\n"
                  "  proxy_temp_path " + dir + "/proxy;\n"
                  "  fastcgi_temp_path " + dir + "/fastcgi;\n"
                  "  uwsgi_temp_path " + dir + "/uwsgi;\n"
                  "  scgi_temp_path " + dir + "/scgi;\n"
                  "  default_type application/octet-stream;\n"
                  "  sendfile on;\n"
                  "  keepalive_requests 100000;\n" +
                      options.extraHttpConfig +
                      "\n"
                      "  server {\n"
                      "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n"
                      "    root " + std::filesystem::absolute(options.root).string() + ";\n" +
                      options.extraServerConfig +
                      "\n"
                      "  }\n"
                      "}\n");
        ChildProcess::Options processOptions;
        processOptions.stderrPath = (m_dir / "stderr.log").string();
        auto process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/sbin/nginx", "-p", dir, "-c", conf.string(), "-e",
                                     dir + "/error.log"},
            processOptions);
        if (WaitForTcpListener(m_port, std::chrono::seconds(5))) {
            m_process = std::move(process);
        }
    }
    if (!m_process) {
        throw std::runtime_error("nginx did not start; see " + (m_dir / "error.log").string());
    }
}

NginxServer::~NginxServer() {
    if (m_process) {
        m_process->stop();
    }
}

std::string NginxServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

} // namespace testsupport
