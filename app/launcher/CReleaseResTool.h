#pragma once

#include "app/launcher/EmbeddedFiles.h"

#include <string>

namespace quarrow {

// Writes the embedded files into the deployment folder, "P2P.tmp/ashmoor_17" under the user's
// temporary folder. The folder and its parent are private to the user (mode 0700, owner
// checked, no symlinks). Each file is written under a temporary name and renamed over the old
// one, so a process that still maps the old file keeps it intact and no reader ever sees a file
// half written.
class CReleaseResTool {
public:
    static CReleaseResTool& Instance();

    // The deployment folder (absolute, no trailing slash); valid before anything is written.
    const std::string& Folder() const { return m_folder; }
    // Creates the private folders; false (errno set) when they cannot be made or are not ours.
    bool PrepareFolder();
    // Every embedded file, in table order; the first failure ends the deployment with false.
    bool ReleaseAll();
    // One file; up to three attempts. False when it cannot be written.
    bool ReleaseRes(const EmbeddedFile& file);
    // The reason of the last failure, for the error stream.
    const std::string& LastError() const { return m_lastError; }

private:
    CReleaseResTool();
    bool WriteOnce(const EmbeddedFile& file);

    std::string m_folder;
    std::string m_lastError;
};

} // namespace quarrow
