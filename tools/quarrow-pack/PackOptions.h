#pragma once

#include "config/TzkLoadTorrent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarrowpack {

// A tracker or NAT-check server as given on the command line ("host:port").
struct ServerEndpoint {
    std::string host;
    uint16_t port = 0;
};

// Everything quarrow-pack is told on its command line.
struct PackOptions {
    // The largest piece the engine's description reader accepts.
    static constexpr uint32_t kMaxPieceSize = TZK::CPEER::TzkLoadTorrent::kMaxPieceSize;
    static constexpr uint32_t kMinPieceSize = 16 * 1024;
    static constexpr uint32_t kDefaultPieceSize = 1024 * 1024;

    std::string inputDir;
    std::string version;
    std::string configUrl; // where the files of <out>/config are served
    std::vector<std::string> mirrors;
    std::vector<ServerEndpoint> trackers;
    std::vector<ServerEndpoint> natServers;
    std::vector<std::string> superNodes;
    std::vector<std::string> pingHosts;
    std::map<std::string, int32_t> attributes;
    uint32_t pieceSize = kDefaultPieceSize;
    std::string outDir = ".";
    std::string serverPackage = "Config.zip";
    unsigned jobs = 0; // 0: one per processor
    bool quiet = false;
};

enum class ParseResult { Run, Help, Error };

// Reads the command line; on Error, `error` says what is wrong.
ParseResult ParseArguments(int argc, const char* const* argv, PackOptions& options,
                           std::string& error);
// Checks the option values against what the engine accepts.
bool ValidateOptions(const PackOptions& options, std::string& error);
std::string HelpText();

} // namespace quarrowpack
