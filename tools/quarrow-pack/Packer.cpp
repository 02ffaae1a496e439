/*
 * Turns an input folder into everything the downloader needs for one version. Run calls the steps
 * as one chain that stops at the first failure: scan and sort the input files, hash them, and
 * merge the new version with those an existing server package lists. It then writes the mirror
 * tree, the torrent package, the server package and the client configuration. m_files, filled by
 * ScanInput, is handed to FileHasher and read by every later step. Each failing step prints one
 * message through Error and returns false.
 */
#include "Packer.h"

#include "PackageXml.h"
#include "TerminalProgress.h"
#include "ZipWriter.h"
#include "config/TzkClientConfig.h"
#include "config/TzkLoadConfig.h"
#include "config/TzkLoadTorrent.h"
#include "config/TzkLoadXmlFile.h"
#include "config/TzkUnzip.h"
#include "platform/PrivateFolder.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

namespace quarrowpack {

namespace fs = std::filesystem;

namespace {

// A private scratch folder for unpacking the existing server package, removed on destruction.
class ScratchFolder {
public:
    // mkdtemp replaces the XXXXXX in place. On failure m_path stays empty, which
    // ReadExistingVersions reports as an error.
    ScratchFolder() {
        std::string pattern = platform::TempFolder() + "/quarrow-pack-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    // The error_code overload is used, so cleanup reports no failure and throws no filesystem
    // error.
    ~ScratchFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string TrimSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

Packer::Packer(PackOptions options, std::FILE* messages)
    : m_options(std::move(options)), m_messages(messages) {}

bool Packer::Error(const std::string& message) {
    std::fprintf(m_messages, "quarrow-pack: %s\n", message.c_str());
    return false;
}

std::string Packer::ConfigFolder() const {
    return m_options.outDir + "/config";
}

std::string Packer::TorrentPackageName() const {
    return "Torrent-" + m_options.version + ".zip";
}

std::string Packer::ConfigUrl(const std::string& name) const {
    return TrimSlashes(m_options.configUrl) + "/" + name;
}

// The order matters. Hashes exist before any XML is built, and existing versions are read before
// the server package is overwritten. WriteTorrentPackage creates the config folder that
// WriteServerPackage writes into. && stops at the first failure and leaves earlier outputs in
// place.
int Packer::Run() {
    std::vector<TZK::CPEER::TzkVersionInfo> versions;
    const bool ok = ScanInput() && HashFiles() && ReadExistingVersions(versions) &&
                    WriteMirrorTree() && WriteTorrentPackage() && WriteServerPackage(versions) &&
                    WriteClientConfig();
    if (!ok) {
        return 1;
    }
    // The summary sums the file sizes again and goes to m_messages, the same stream as error
    // messages.
    int64_t total = 0;
    for (const PackFile& file : m_files) {
        total += file.size;
    }
    std::fprintf(m_messages,
                 "quarrow-pack: version %s: %zu files, %lld bytes, pieces of %u bytes\n"
                 "  server package  %s/%s\n  torrent package %s/%s\n  mirror tree     %s/mirror\n"
                 "  client config   %s/ClientConfig.xml\n",
                 m_options.version.c_str(), m_files.size(), static_cast<long long>(total),
                 m_options.pieceSize, ConfigFolder().c_str(), m_options.serverPackage.c_str(),
                 ConfigFolder().c_str(), TorrentPackageName().c_str(), m_options.outDir.c_str(),
                 m_options.outDir.c_str());
    return 0;
}

bool Packer::ScanInput() {
    std::error_code error;
    // Only the top level is listed. A sub-folder, a non-regular file, or a name the engine rejects
    // stops the scan.
    fs::directory_iterator entries(m_options.inputDir, error);
    if (error) {
        return Error("cannot read " + m_options.inputDir + ": " + error.message());
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            return Error("sub-folders are not supported (" + name +
                         "): the downloader stores package files side by side");
        }
        if (!entry.is_regular_file()) {
            return Error(name + " is not a regular file");
        }
        if (!TZK::CPEER::TzkLoadTorrent::IsPlainFileName(name)) {
            return Error("file name not accepted by the downloader: " + name);
        }
        // md5 and pieces start empty here; each file takes the piece size from the options.
        const auto size = static_cast<int64_t>(entry.file_size());
        m_files.push_back(
            PackFile{name, entry.path().string(), size, m_options.pieceSize, std::string(), {}});
    }
    if (m_files.empty()) {
        return Error(m_options.inputDir + " holds no files");
    }
    // Sorting by name fixes the order of every later list (torrent entries, descriptions, seeds),
    // whatever order the directory listing gives.
    std::sort(m_files.begin(), m_files.end(),
              [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    // Every mirror-and-file URL is checked against the engine's length limit before any hashing
    // starts.
    for (const std::string& mirror : m_options.mirrors) {
        for (const PackFile& file : m_files) {
            const std::string url =
                TrimSlashes(mirror) + "/" + SeedPath(m_options.version, file.name);
            if (url.size() > TZK::CPEER::TzkLoadConfig::kMaxUrlLength) {
                return Error("mirror URL longer than the downloader accepts: " + url);
            }
        }
    }
    return true;
}

bool Packer::HashFiles() {
    // hardware_concurrency may return 0, hence the floor of one thread.
    const unsigned threads =
        m_options.jobs != 0 ? m_options.jobs : std::max(1u, std::thread::hardware_concurrency());
    FileHasher hasher(m_files, threads);
    // Progress goes to stderr and is drawn only on a terminal and without --quiet.
    TerminalProgress progress(stderr, !m_options.quiet);
    std::string error;
    const bool ok = hasher.Run(
        [&progress](uint64_t done, uint64_t total) { progress.Update(done, total); }, error);
    progress.Finish();
    if (!ok) {
        return Error(error);
    }
    // The downloader knows a file by its MD5: two files of equal content would be one.
    std::map<std::string, std::string> seen;
    for (const PackFile& file : m_files) {
        const auto inserted = seen.emplace(file.md5, file.name);
        if (!inserted.second) {
            return Error(file.name + " and " + inserted.first->second +
                         " have the same content; the downloader identifies files by MD5");
        }
    }
    return true;
}

bool Packer::ReadExistingVersions(std::vector<TZK::CPEER::TzkVersionInfo>& versions) {
    // An earlier run's server package sits at the same path this run writes, so its versions are
    // read first.
    const std::string existing = ConfigFolder() + "/" + m_options.serverPackage;
    if (fs::exists(existing)) {
        ScratchFolder scratch;
        std::vector<std::string> members;
        if (scratch.path().empty() ||
            !TZK::CPEER::UncompressFileFolder(existing, scratch.path(), members)) {
            return Error("cannot unpack the existing " + existing);
        }
        TZK::CPEER::TzkLoadConfig reader;
        tinyxml2::XMLDocument document;
        bool found = false;
        // The member holding the versions is found by name: the first one containing "Version" but
        // neither "Server" nor "Attribute". Only that first match is tried.
        for (const std::string& member : members) {
            if (member.find("Version") != std::string::npos &&
                member.find("Server") == std::string::npos &&
                member.find("Attribute") == std::string::npos) {
                found = TZK::CPEER::TzkLoadXmlFile::LoadLocalXmlConfig(
                            document, scratch.path() + "/" + member) &&
                        reader.ReadVersionConfig(document);
                break;
            }
        }
        if (!found) {
            return Error("the existing " + existing + " has no readable Version.xml; move it " +
                         "away to start a new package");
        }
        // An existing entry with the same id as this run is dropped; the new one built below takes
        // its place.
        for (const auto& entry : reader.m_mapVersion) {
            if (entry.first != m_options.version) {
                versions.push_back(entry.second);
            }
        }
    }
    TZK::CPEER::TzkVersionInfo version;
    version.m_strId = m_options.version;
    version.m_strTorrentListUrl = ConfigUrl(TorrentPackageName());
    version.m_strTorrentFileUrl = version.m_strTorrentListUrl;
    version.m_vecDownFileUrl = m_options.mirrors;
    for (const PackFile& file : m_files) {
        version.m_nFileSize += file.size;
    }
    versions.push_back(version);
    // Orders versions ascending by CompareVersion and keeps equal ids in input order. Existing
    // 1.0.10 and 1.0.9 plus a new 1.0.3 become 1.0.3, 1.0.9, 1.0.10.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const TZK::CPEER::TzkVersionInfo& a, const TZK::CPEER::TzkVersionInfo& b) {
                         return TZK::CPEER::TzkLoadConfig::CompareVersion(a.m_strId, b.m_strId) < 0;
                     });
    return true;
}

bool Packer::WriteMirrorTree() {
    const fs::path folder = fs::path(m_options.outDir) / "mirror" / m_options.version;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return Error("cannot create " + folder.string() + ": " + error.message());
    }
    for (const PackFile& file : m_files) {
        const fs::path target = folder / file.name;
        // A target that already is the same file, such as a link left by an earlier run, is kept
        // as it is.
        if (fs::exists(target) && fs::equivalent(target, file.path, error)) {
            continue;
        }
        // create_hard_link fails when the target exists, so any other file with that name is
        // removed first. Its error is overwritten by the link or copy call, which reports the
        // failure that matters.
        fs::remove(target, error);
        // A hard link costs no space; across file systems the file is copied.
        fs::create_hard_link(file.path, target, error);
        if (error) {
            error.clear();
            fs::copy_file(file.path, target, fs::copy_options::overwrite_existing, error);
        }
        if (error) {
            return Error("cannot place " + target.string() + ": " + error.message());
        }
    }
    return true;
}

bool Packer::WriteTorrentPackage() {
    std::error_code error;
    fs::create_directories(ConfigFolder(), error);
    ZipWriter zip(ConfigFolder() + "/" + TorrentPackageName());
    // Torrent.xml is added first, then one description per file, named by its MD5. Once ok is
    // false, the remaining Adds are skipped.
    bool ok = zip.IsOpen() && zip.Add("Torrent.xml", TorrentXml(m_files, m_options.version));
    for (const PackFile& file : m_files) {
        ok = ok && zip.Add(DescriptionMemberName(file), DescriptionXml(file));
    }
    // When ok is false, Close is never called. The ZipWriter destructor then deletes the temporary
    // file, and any earlier package stays in place.
    return (ok && zip.Close()) || Error("cannot write the torrent package in " + ConfigFolder());
}

bool Packer::WriteServerPackage(const std::vector<TZK::CPEER::TzkVersionInfo>& versions) {
    ZipWriter zip(ConfigFolder() + "/" + m_options.serverPackage);
    // Members are added in the order Server.xml, Attribute.xml, Version.xml; versions already
    // holds both the kept and the new entries.
    const bool ok = zip.IsOpen() && zip.Add("Server.xml", ServerXml(m_options)) &&
                    zip.Add("Attribute.xml", AttributeXml(m_options)) &&
                    zip.Add("Version.xml", VersionXml(versions)) && zip.Close();
    return ok || Error("cannot write the server package in " + ConfigFolder());
}

bool Packer::WriteClientConfig() {
    TZK::CPEER::TzkClientSettings settings;
    settings.m_strServer = ConfigUrl(m_options.serverPackage);
    const std::string path = m_options.outDir + "/ClientConfig.xml";
    return TZK::CPEER::TzkClientConfig::Create(path, settings) || Error("cannot write " + path);
}

} // namespace quarrowpack
