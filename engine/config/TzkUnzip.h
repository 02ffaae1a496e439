#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// Unpacking of configuration packages (ZIP archives with stored or deflated members).
//
// A member name is taken relative to the target folder with "\" read as a folder separator; a
// name that is absolute, holds a ".." component or is not plain text refuses the whole archive,
// as do encrypted members, members that fail their CRC, duplicate names and contents beyond the
// size limits. Nothing is ever written outside the target folder, and no link is followed there.

constexpr uint64_t kMaxUnzipMemberSize = 256ull * 1024 * 1024;
constexpr uint64_t kMaxUnzipTotalSize = 1024ull * 1024 * 1024;
constexpr size_t kMaxUnzipMembers = 100000;

// Extracts every member under strFolder, keeping its relative name. vecMembers receives the
// files' relative names ("/"-separated) in archive order; folder entries are created, not listed.
bool UncompressFileFolder(const std::string& strArchive, const std::string& strFolder,
                          std::vector<std::string>& vecMembers);

// Extracts only the first member into strFolder. False when the archive cannot be opened, has
// no member or the member cannot be written.
bool UncompressFile(const std::string& strArchive, const std::string& strFolder);

// The member name as a safe relative path ("/"-separated, no "." or empty components); false
// for names that must be refused.
bool NormaliseMemberName(const std::string& strName, std::string& strRelative);

} // namespace CPEER
} // namespace TZK
