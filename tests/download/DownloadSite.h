#pragma once

#include "ChildProcess.h"
#include "FaultMirror.h"
#include "NginxServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A sample package published with quarrow-pack: nginx serves the configuration packages and a
// clean mirror tree on 127.0.0.1; a fault mirror serves the same tree on 127.0.0.2, so that the
// engine names it by an address of its own when it reports a bad source.
class DownloadSite {
public:
    static constexpr uint32_t kPieceSize = 65536;
    static constexpr const char* kVersion = "1.0";

    struct Publication {
        std::vector<std::string> mirrors;    // base URLs, in the order the engine tries them
        std::vector<std::string> trackers;   // HOST:PORT
        std::vector<std::string> attributes; // NAME=N
        uint32_t pieceSize = kPieceSize;
    };

    DownloadSite();

    // Where the build put the tools and the engine (ctest tells the tests).
    static std::string BinDir();

    // The package's files: sizes that are not multiples of the piece size, one smaller than a
    // piece, one empty.
    const std::map<std::string, std::string>& files() const { return m_files; }
    std::string NginxUrl() const { return m_nginx->baseUrl(); } // configuration and mirror
    std::string NginxMirror() const { return NginxUrl() + "/mirror"; }
    std::string FaultMirrorUrl() const { return m_faultMirror->baseUrl() + "/mirror"; }
    FaultMirror& faultMirror() { return *m_faultMirror; }
    // The request path of a package file on either mirror.
    static std::string MirrorPath(const std::string& name);
    static uint64_t PieceCount(const std::string& content) {
        return (content.size() + kPieceSize - 1) / kPieceSize;
    }

    ::testing::AssertionResult Publish(const Publication& publication);
    // Published with the fault mirror as its only mirror, for HTTP only.
    ::testing::AssertionResult PublishOnTheFaultMirror();
    const std::filesystem::path& clientConfig() const { return m_clientConfig; }
    const std::filesystem::path& downloadDir() const { return m_downloadDir; }
    std::filesystem::path path(const std::string& name) const { return m_dir / name; }

    // quarrow-get on the package into downloadDir(), its stderr kept in path(stderrName); each
    // run logs into a folder of its own, outside the download folder.
    std::unique_ptr<ChildProcess> StartQuarrowGet(const std::string& stderrName);
    // The command line of such a run.
    std::vector<std::string> QuarrowGetCommand();
    // The download folder holds exactly the package's files, byte for byte.
    ::testing::AssertionResult DownloadMatchesSource() const;
    // Pieces of a file that the fault mirror was asked for (by the start of each request).
    std::multiset<uint64_t> RequestedPieces(const std::string& name) const;
    // The piece map of a file's side file ('1' per verified piece), empty when there is none.
    std::string SideFileMap(const std::string& name) const;

private:
    TempDir m_dir{"quarrow-download"};
    std::filesystem::path m_site = m_dir / "site";
    std::filesystem::path m_clientConfig = m_dir / "ClientConfig.xml";
    std::filesystem::path m_downloadDir = m_dir / "down";
    std::map<std::string, std::string> m_files;
    std::unique_ptr<NginxServer> m_nginx;
    std::unique_ptr<FaultMirror> m_faultMirror;
    int m_runs = 0;
};

// Waits for a child's exit; its status, or -1 after the deadline (the child is then stopped).
int ExitStatus(ChildProcess& child, std::chrono::milliseconds deadline);

} // namespace testsupport
