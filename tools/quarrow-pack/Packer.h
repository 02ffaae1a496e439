#pragma once

#include "FileHasher.h"
#include "PackOptions.h"
#include "config/TzkVersionInfo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quarrowpack {

// Builds the packages, the mirror tree and the client configuration for one version.
class Packer {
public:
    Packer(PackOptions options, std::FILE* messages);

    // 0 when everything was written, 1 on failure (a message says why).
    int Run();

private:
    bool ScanInput();
    bool HashFiles();
    bool ReadExistingVersions(std::vector<TZK::CPEER::TzkVersionInfo>& versions);
    bool WriteMirrorTree();
    bool WriteTorrentPackage();
    bool WriteServerPackage(const std::vector<TZK::CPEER::TzkVersionInfo>& versions);
    bool WriteClientConfig();
    bool Error(const std::string& message);

    std::string ConfigFolder() const;
    std::string TorrentPackageName() const;
    std::string ConfigUrl(const std::string& name) const;

    PackOptions m_options;
    std::FILE* m_messages;
    std::vector<PackFile> m_files;
};

} // namespace quarrowpack
