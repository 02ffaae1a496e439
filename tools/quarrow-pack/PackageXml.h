#pragma once

#include "FileHasher.h"
#include "PackOptions.h"
#include "config/TzkVersionInfo.h"

#include <string>
#include <vector>

namespace quarrowpack {

// The XML files of the two packages, as the engine's readers expect them.

std::string ServerXml(const PackOptions& options);
// Every attribute of the engine's table, with its default unless the options override it.
std::string AttributeXml(const PackOptions& options);
// Versions in the order given.
std::string VersionXml(const std::vector<TZK::CPEER::TzkVersionInfo>& versions);
std::string TorrentXml(const std::vector<PackFile>& files, const std::string& version);
std::string DescriptionXml(const PackFile& file);

// Name of a file's description inside the torrent package: its MD5 text, which no other
// member's name contains and which never names a role ("Torrent.xml", "Server", ...).
std::string DescriptionMemberName(const PackFile& file);
// The file's path below every mirror base: "<version>/<file name>", percent-encoded.
std::string SeedPath(const std::string& version, const std::string& fileName);

} // namespace quarrowpack
