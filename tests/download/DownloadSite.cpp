/*
 * Builds and inspects a sample download for the tests. A fixed set of pseudo-random files is
 * packed by quarrow-pack into a site folder that nginx and a fault mirror both serve, and
 * quarrow-get is then run against that package. The constructor builds the files and starts both
 * servers. Publish writes the source files, runs the packer and copies the client configuration
 * that QuarrowGetCommand passes, so it has to succeed before a run. DownloadMatchesSource,
 * RequestedPieces and SideFileMap inspect what a run left on disk and what it asked the fault
 * mirror for.
 */
#include "DownloadSite.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Reads the eight bytes at offset as a little-endian number, shifting byte i by 8*i: the bytes 01
// 02 followed by six zeros give 0x0201, which is 513. at() throws std::out_of_range when fewer
// than eight bytes remain.
uint64_t ReadU64(const std::string& bytes, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) {
        value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
    }
    return value;
}

} // namespace

std::string DownloadSite::BinDir() {
    const char* folder = std::getenv("QUARROW_BIN_DIR");
    // Without the variable no tool path can be built, so every caller fails with this message.
    if (folder == nullptr) {
        throw std::runtime_error("QUARROW_BIN_DIR is not set (run the tests through ctest)");
    }
    return folder;
}

// With kPieceSize 65536, c.txt takes two pieces and the second holds a single byte; d.dat is
// smaller than one piece, and empty.dat has none.
DownloadSite::DownloadSite()
    : m_files{
          {"a.bin", RandomBytes(2500000, 11)}, // 39 pieces, the last one partial
          {"b.bin", RandomBytes(700001, 12)},  // 11 pieces
          {"c.txt", RandomBytes(kPieceSize + 1, 13)},
          {"d.dat", RandomBytes(1000, 14)},
          {"empty.dat", ""},
      } {
    // The site folder has to exist before nginx is given it as its root and the fault mirror
    // serves from it.
    fs::create_directories(m_site);
    NginxServer::Options options;
    options.root = m_site;
    m_nginx = std::make_unique<NginxServer>(options);
    m_faultMirror = std::make_unique<FaultMirror>(m_site, "127.0.0.2");
}

std::string DownloadSite::MirrorPath(const std::string& name) {
    // With kVersion "1.0", MirrorPath("a.bin") is "/mirror/1.0/a.bin".
    return std::string("/mirror/") + kVersion + "/" + name;
}

::testing::AssertionResult DownloadSite::Publish(const Publication& publication) {
    // The source files are rewritten on every call, overwriting whatever an earlier Publish left.
    const fs::path input = m_dir / "source";
    fs::create_directories(input);
    for (const auto& [name, bytes] : m_files) {
        WriteFile(input / name, bytes);
    }
    std::vector<std::string> argv = {BinDir() + "/quarrow-pack",
                                     "--input",
                                     input.string(),
                                     "--version",
                                     kVersion,
                                     "--config-url",
                                     m_nginx->baseUrl() + "/config",
                                     "--piece-size",
                                     std::to_string(publication.pieceSize),
                                     "--out",
                                     m_site.string(),
                                     "--quiet"};
    // Each list entry becomes its own flag pair in list order, so the mirror order given in
    // Publication reaches the packer unchanged.
    for (const std::string& mirror : publication.mirrors) {
        argv.insert(argv.end(), {"--mirror", mirror});
    }
    for (const std::string& tracker : publication.trackers) {
        argv.insert(argv.end(), {"--tracker", tracker});
    }
    for (const std::string& attribute : publication.attributes) {
        argv.insert(argv.end(), {"--attribute", attribute});
    }
    const CommandResult result = RunCommand(argv);
    // A nonzero exit fails with the status and leaves the client configuration from any earlier
    // Publish in place.
    if (result.status != 0) {
        return ::testing::AssertionFailure() << "quarrow-pack exited with " << result.status;
    }
    // Overwriting lets a second Publish replace the configuration that later runs read.
    fs::copy_file(m_site / "ClientConfig.xml", m_clientConfig,
                  fs::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DownloadSite::PublishOnTheFaultMirror() {
    // Uses the fault mirror as the only mirror, with no trackers and a single attribute set to 1.
    return Publish({{FaultMirrorUrl()}, {}, {"P2pHttpMixedDownMode=1"}});
}

std::vector<std::string> DownloadSite::QuarrowGetCommand() {
    // The pre-increment numbers the log folders log-1, log-2 and so on, one per call, so no two
    // runs share logs.
    return {BinDir() + "/quarrow-get", "--log-dir",
            (m_dir / ("log-" + std::to_string(++m_runs))).string(), m_clientConfig.string(),
            m_downloadDir.string()};
}

std::unique_ptr<ChildProcess> DownloadSite::StartQuarrowGet(const std::string& stderrName) {
    const std::vector<std::string> argv = QuarrowGetCommand();
    ChildProcess::Options processOptions;
    processOptions.stderrPath = (m_dir / stderrName).string();
    return std::make_unique<ChildProcess>(argv, processOptions);
}

::testing::AssertionResult DownloadSite::DownloadMatchesSource() const {
    std::set<std::string> present;
    // directory_iterator throws when the download folder does not exist, so the test fails with an
    // exception rather than a message.
    for (const auto& entry : fs::directory_iterator(m_downloadDir)) {
        present.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (const auto& entry : m_files) {
        expected.insert(entry.first);
    }
    // Names are compared before contents, so an extra or missing file is reported by listing what
    // the folder holds.
    if (present != expected) {
        auto failure = ::testing::AssertionFailure() << "the download folder holds:";
        for (const std::string& name : present) {
            failure << " " << name;
        }
        return failure;
    }
    for (const auto& [name, bytes] : m_files) {
        if (ReadFile(m_downloadDir / name) != bytes) {
            return ::testing::AssertionFailure() << name << " differs from its source";
        }
    }
    return ::testing::AssertionSuccess();
}

// A multiset keeps repeats, so a piece that was asked for twice, for example after a fault, is
// counted twice.
std::multiset<uint64_t> DownloadSite::RequestedPieces(const std::string& name) const {
    std::multiset<uint64_t> pieces;
    for (const FaultMirror::Request& request : m_faultMirror->requests()) {
        if (request.path == MirrorPath(name)) {
            // A request counts as the piece it starts in: one from byte 131072 is piece 2,
            // whatever its length.
            pieces.insert(request.from / kPieceSize);
        }
    }
    return pieces;
}

std::string DownloadSite::SideFileMap(const std::string& name) const {
    const fs::path side = m_downloadDir / (name + ".zk.info");
    if (!fs::exists(side)) {
        return "";
    }
    const std::string bytes = ReadFile(side);
    // The map starts at byte 72, so a shorter file has no map.
    if (bytes.size() < 72) {
        return "";
    }
    // The piece count is the 64-bit little-endian value at byte 16; a file too short for that many
    // map bytes also yields an empty string.
    const uint64_t pieces = ReadU64(bytes, 16);
    return bytes.size() < 72 + pieces ? "" : bytes.substr(72, pieces);
}

int ExitStatus(ChildProcess& child, std::chrono::milliseconds deadline) {
    const auto status = child.wait(deadline);
    // wait gives no value when the deadline passes first; the child is then stopped so that it
    // cannot outlive the test.
    if (!status) {
        child.stop();
        return -1;
    }
    return *status;
}

} // namespace testsupport
