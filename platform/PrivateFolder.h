#pragma once

#include <string>

namespace platform {

// The user's temporary folder: $TMPDIR when set, else /tmp. No trailing slash.
std::string TempFolder();

// Makes sure `path` is a real folder (not a symlink) owned by this user with mode 0700,
// creating it when missing. Used for every folder the system keeps under the shared temporary
// folder, so another user can neither read it nor plant links in it. False with errno set
// when the path exists but is not such a folder.
bool EnsurePrivateFolder(const std::string& path);

// TempFolder()/name, made private with EnsurePrivateFolder; empty on failure.
std::string PrivateTempFolder(const std::string& name);

} // namespace platform
