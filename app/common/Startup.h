#pragma once

// What the QuarrowEx executable hands to the application module it loads once the files are
// deployed: the module's only entry point is QuarrowExRun.

#include <cstdint>

extern "C" {

// Looks `key` up in the process's language table; copies the zero-terminated text into the
// buffer and returns nonzero, or returns 0 when the key is absent or the text does not fit. The
// same signature as the engine's text callback, so that it can be registered there.
typedef int (*QuarrowLanguageLookup)(const char* key, char* buffer, int bufferSize, intptr_t user);

struct QuarrowStartup {
    // The deployment folder (absolute, no trailing slash) holding every embedded file.
    const char* deployFolder;
    // The client configuration the engine reads: the deployed ClientConfig.xml, or the file a
    // run was pointed at.
    const char* clientConfig;
    QuarrowLanguageLookup languageText;
    // Where a second start rings to have this instance's window brought back.
    const char* doorbell;
};

// Runs the main window until it closes; the process's exit status.
typedef int (*QuarrowExRunFn)(const QuarrowStartup* startup);
__attribute__((visibility("default"))) int QuarrowExRun(const QuarrowStartup* startup);

} // extern "C"
