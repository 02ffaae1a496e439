// Package unpacking on arbitrary archives: nothing may appear outside the target folder.
#include "config/TzkUnzip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string& Scratch() {
    // The lambda runs once per process, so every input reuses one scratch folder.
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "unzip-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which needs the writable buffer from data().
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = Scratch() + "/in.zip";
    const std::string target = Scratch() + "/out";
    std::FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::filesystem::create_directory(target);
    std::vector<std::string> members;
    // Both unpackers run on the same bytes. Their results are ignored because only their effects
    // on disk are checked.
    TZK::CPEER::UncompressFileFolder(archive, target, members);
    TZK::CPEER::UncompressFile(archive, target);
    // The target and all it holds are removed, so any other entry left in the scratch folder
    // besides in.zip was written outside the target.
    std::filesystem::remove_all(target);
    // Only in.zip may remain beside the target folder.
    for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
        if (entry.path().filename() != "in.zip") {
            __builtin_trap();
        }
    }
    return 0;
}
