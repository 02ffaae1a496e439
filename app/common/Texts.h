/*
 * Pairs each user-visible message's language-table key with the English text shown when the table
 * cannot supply one; both halves go to LanguageTable::Translate together.
 */
#pragma once

// The keys of the language table with the built-in English text each lookup falls back to.

namespace quarrow {

// Both members point to string literals, so a TextKey can be constexpr and copied freely without
// owning anything.
struct TextKey {
    // Found by an exact map lookup, so it must match the language file's key byte for byte, case
    // included. A key spelled differently there always yields the fallback.
    const char* key;
    // Shown instead of the table's text when the key is absent or its value is 1024 bytes or
    // longer.
    const char* fallback;
};

namespace text {
constexpr TextKey kError{"ID_ERROR", "Error"};
constexpr TextKey kLoadFail{
    "ID_LOADFAIL", "Unable to load essential resource, please restart the program and see how it goes"};
constexpr TextKey kOnlyOneInstance{"ID_ONLYONEINSTANCE",
                                   "Another downloader of the same type is already running"};
constexpr TextKey kProgram{"ID_PROGRAM", "Brimble Downloader"};
constexpr TextKey kWaitLoad{"ID_WAITLOAD", "Waiting to load"};
constexpr TextKey kChoseFile{"ID_CHOSEFILE", "Please select a valid file save path!"};
constexpr TextKey kNoEnoughSpace{"ID_NOENOUGHSPACE", "Insufficient disk space"};
constexpr TextKey kDownloading{"ID_DOWNLOADING", "Downloading..."};
constexpr TextKey kDownloadPause{"ID_DOWNLOADPAUSE", "Download paused/suspended"};
constexpr TextKey kPressStart{"ID_PRESSSTART", "Click the Start button to download"};
constexpr TextKey kInstallFail{"ID_INTSLLFAIL", "Please exit the downloader to install manually"};
constexpr TextKey kDownloadFinish{"ID_DOWNLOADFINISH", "Finished! Waiting to install"};
constexpr TextKey kInitFail{"ID_INITFAIL", "Initialization failed!"};
constexpr TextKey kDownloadFail{"ID_DOWNLOADFAIL", "Error, please check your network"};
constexpr TextKey kCreateFileFail{"ID_CREATEFILEFAIL", "File creation failed"};
constexpr TextKey kCheckingFile{"ID_CHECKINGFILE", "Validating files..."};
constexpr TextKey kCreatingFile{"ID_CREATINGFILE", "Creating files..."};
constexpr TextKey kDownloadProgress{"ID_DOWNLOADPROGRESS", "Downloading progress"};
constexpr TextKey kDisplay{"ID_DISPLAY", "Display the main window"};
constexpr TextKey kQuit{"ID_QUIT", "Exit"};
constexpr TextKey kChoseFilePath{"ID_CHOSEFILEPATH", "Please select a folder to save the file"};
constexpr TextKey kVersion{"ID_VERSION", "Current Version:"};
constexpr TextKey kLoadInitInfo{"ID_LOADINITINFO", "Initializing, please wait..."};
} // namespace text

} // namespace quarrow
