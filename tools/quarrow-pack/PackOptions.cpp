/*
 * Turns the command line into PackOptions and checks it. ParseArguments walks argv once and hands
 * each value to a small parser for numbers, host:port endpoints or NAME=N attributes, stopping at
 * the first bad option. It then passes the filled options to ValidateOptions, which checks the
 * required values and the URL and file-name rules. Attribute names are checked against the
 * engine's attribute table in TzkLoadConfig. HelpText returns the usage text shown for -h.
 */
#include "PackOptions.h"

#include "config/TzkLoadConfig.h"

#include <cstdlib>

namespace quarrowpack {

namespace {

// Accepts only decimal digits, one to 19 of them, so strtoull cannot overflow uint64_t because
// every 19-digit value is below 2^64. Leading zeros are allowed, so "0080" gives 80. A number
// above maximum is still stored in value, but false is returned.
bool ParseNumber(const std::string& text, uint64_t maximum, uint64_t& value) {
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= maximum;
}

bool ParseEndpoint(const std::string& text, ServerEndpoint& endpoint) {
    const size_t colon = text.rfind(':');
    uint64_t port = 0;
    if (colon == std::string::npos || colon == 0 ||
        !ParseNumber(text.substr(colon + 1), 65535, port) || port == 0) {
        return false;
    }
    endpoint.host = text.substr(0, colon);
    endpoint.port = static_cast<uint16_t>(port);
    // Host and port are stored before this check, so on false the endpoint still holds them. A
    // space, tab, quote, angle bracket or ampersand in the host rejects it.
    return endpoint.host.find_first_of(" \t\"<>&") == std::string::npos;
}

bool KnownAttribute(const std::string& name) {
    // Linear search of the engine's attribute table; names compare exactly, case included.
    for (const auto& attribute : TZK::CPEER::TzkLoadConfig::GetAttributes()) {
        if (name == attribute.szName) {
            return true;
        }
    }
    return false;
}

bool ParseAttribute(const std::string& text, std::map<std::string, int32_t>& attributes) {
    // Splits at the first '=', so "HttpDownThreadNum=8" stores 8 under HttpDownThreadNum, and a
    // value that contains another '=' fails the number parse. A later --attribute with the same
    // name overwrites the earlier value.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || !KnownAttribute(text.substr(0, equals))) {
        return false;
    }
    const std::string value = text.substr(equals + 1);
    const bool negative = !value.empty() && value[0] == '-';
    uint64_t number = 0;
    // The sign is stripped before ParseNumber, and the limit for negatives is one larger so that
    // -2147483648 fits int32_t. "-" alone leaves an empty string and fails.
    if (!ParseNumber(negative ? value.substr(1) : value, negative ? 2147483648ull : 2147483647ull,
                     number)) {
        return false;
    }
    attributes[text.substr(0, equals)] = static_cast<int32_t>(
        negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number));
    return true;
}

// A version id names a folder of the mirror tree and part of a package name.
bool SafeVersionId(const std::string& version) {
    // "." and ".." pass the character set but would name the current or parent folder in the
    // mirror path, so they are rejected explicitly.
    return !version.empty() && version.size() <= 64 && version != "." && version != ".." &&
           version.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789._-") == std::string::npos;
}

bool PlainHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 && url.size() > 7 &&
           url.find_first_of(" \t\r\n\"<>") == std::string::npos;
}

} // namespace

ParseResult ParseArguments(int argc, const char* const* argv, PackOptions& options,
                           std::string& error) {
    // Options may come in any order and may repeat: scalar options keep the last value, while list
    // options append. Help wins over later options, but an error met before it is returned first.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            return ParseResult::Help;
        }
        if (option == "--quiet") {
            options.quiet = true;
            continue;
        }
        // Every option except -h, --help and --quiet takes the next argument as its value, so a
        // trailing option with no value is an error.
        if (i + 1 >= argc) {
            error = "missing value after " + option;
            return ParseResult::Error;
        }
        const std::string value = argv[++i];
        uint64_t number = 0;
        ServerEndpoint endpoint;
        bool ok = true;
        if (option == "--input") {
            options.inputDir = value;
        } else if (option == "--version") {
            options.version = value;
        } else if (option == "--config-url") {
            options.configUrl = value;
        } else if (option == "--mirror") {
            options.mirrors.push_back(value);
        } else if (option == "--tracker" || option == "--nat") {
            // The endpoint is appended even when parsing fails, but the !ok check below then ends
            // parsing with an error.
            ok = ParseEndpoint(value, endpoint);
            (option == "--tracker" ? options.trackers : options.natServers).push_back(endpoint);
        } else if (option == "--super-node") {
            options.superNodes.push_back(value);
        } else if (option == "--ping") {
            options.pingHosts.push_back(value);
        } else if (option == "--attribute") {
            ok = ParseAttribute(value, options.attributes);
        } else if (option == "--piece-size") {
            // The piece size must lie between kMinPieceSize and kMaxPieceSize; --jobs below must
            // be 1 to 256.
            ok = ParseNumber(value, PackOptions::kMaxPieceSize, number) &&
                 number >= PackOptions::kMinPieceSize;
            options.pieceSize = static_cast<uint32_t>(number);
        } else if (option == "--out") {
            options.outDir = value;
        } else if (option == "--server-package") {
            options.serverPackage = value;
        } else if (option == "--jobs") {
            ok = ParseNumber(value, 256, number) && number > 0;
            options.jobs = static_cast<unsigned>(number);
        } else {
            error = "unknown option " + option;
            return ParseResult::Error;
        }
        if (!ok) {
            error = "invalid value for " + option + (": " + value);
            return ParseResult::Error;
        }
    }
    // Cross-option checks run only after the whole command line is read, so required options may
    // appear anywhere.
    return ValidateOptions(options, error) ? ParseResult::Run : ParseResult::Error;
}

// Checks run in a fixed order and report only the first failure. Piece size and jobs were already
// range-checked while parsing.
bool ValidateOptions(const PackOptions& options, std::string& error) {
    if (options.inputDir.empty()) {
        error = "--input is required";
    } else if (!SafeVersionId(options.version)) {
        error = "--version must be 1 to 64 of the characters A-Z a-z 0-9 . _ -";
    } else if (!PlainHttpUrl(options.configUrl)) {
        error = "--config-url must be an http:// URL (the engine fetches its packages over http)";
    } else if (options.mirrors.empty()) {
        error = "at least one --mirror is required";
    } else if (options.serverPackage.size() < 5 ||
               options.serverPackage.compare(options.serverPackage.size() - 4, 4, ".zip") != 0 ||
               options.serverPackage.find('/') != std::string::npos) {
        // Reached when the name is shorter than five characters (so ".zip" alone fails), does not
        // end in ".zip", or contains '/', which would make it a path below OUT/config rather than
        // a file name.
        error = "--server-package must be a file name ending in .zip";
    } else {
        // Mirrors are checked last and one by one, so the message names the first bad URL.
        for (const std::string& mirror : options.mirrors) {
            if (!PlainHttpUrl(mirror)) {
                error = "--mirror must be an http:// URL: " + mirror;
                return false;
            }
        }
        return true;
    }
    return false;
}

std::string HelpText() {
    // The raw string is printed exactly as laid out. The ranges and defaults it states are those
    // of PackOptions and ParseArguments.
    return R"(Usage: quarrow-pack --input DIR --version ID --config-url URL --mirror URL [options]

Builds what the downloader needs to fetch the files of DIR as version ID:

  OUT/config/SERVER_PACKAGE     the server configuration package (Server.xml, Attribute.xml,
                                Version.xml); serve it at CONFIG_URL/SERVER_PACKAGE
  OUT/config/Torrent-ID.zip     the torrent package of the version (Torrent.xml and one
                                description per file); serve it at CONFIG_URL/Torrent-ID.zip
  OUT/mirror/ID/...             the mirror tree: copy OUT/mirror to every mirror, so that
                                MIRROR/ID/FILE serves each file (files are hard-linked when
                                possible)
  OUT/ClientConfig.xml          a client configuration pointing at the server package

When OUT/config/SERVER_PACKAGE exists, the versions it lists are kept (a version with the same
ID is replaced); its servers and attributes are replaced by the ones given now.

Required:
  --input DIR            folder holding the package files (plain files, no sub-folders)
  --version ID           version id, e.g. 1.0.3 (A-Z a-z 0-9 . _ -); newer versions compare
                         greater component by component ("1.0.10" > "1.0.9" > "1.0")
  --config-url URL       http:// URL of the folder that serves OUT/config
  --mirror URL           http:// base URL of a mirror; repeat for more mirrors

Servers (repeatable):
  --tracker HOST:PORT    tracker
  --nat HOST:PORT        NAT-check server
  --super-node IP        super node
  --ping HOST            host the network probe pings

Options:
  --attribute NAME=N     tuning value of Attribute.xml (e.g. HttpDownThreadNum=8); every other
                         attribute is written with its default
  --piece-size BYTES     piece size, 16384 to 16777216, the largest the downloader accepts
                         (default 1048576: a file of 4 GiB has 4096 pieces)
  --out DIR              output folder (default: the current folder)
  --server-package NAME  file name of the server package (default Config.zip)
  --jobs N               hashing threads (default: one per processor)
  --quiet                no progress display
  -h, --help             this text

Every piece is hashed with SHA-1; each file's MD5 (its id) is written in lower case, the form
the downloader's final check compares. Exit status: 0 done, 1 failed, 2 wrong arguments.
)";
}

} // namespace quarrowpack
