/*
 * Turns the command-line inputs into package entries. Each file is read whole and added under a
 * name, and each folder contributes its files sorted by file name. Every failure becomes
 * std::runtime_error prefixed with the input's path, including the package's own refusals. Entries
 * reach the package in input order, so when two names are equal ignoring case, the first is kept
 * and the second throws.
 */
#include "PackInputs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace skinpack {

namespace fs = std::filesystem;

namespace {

std::string ReadWholeFile(const fs::path& path) {
    std::error_code error;
    // The error_code overloads keep these checks from throwing. A check that fails reads as false
    // and falls through to the messages below.
    if (!fs::is_regular_file(path, error)) {
        throw std::runtime_error(path.string() + ": " +
                                 (fs::exists(path, error) ? "not a regular file" : "no such file"));
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        throw std::runtime_error(path.string() + ": " + error.message());
    }
    // The package stores 32-bit lengths; refuse before reading rather than after.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error(path.string() + ": larger than 4 GiB");
    }
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    // After `size` bytes, peek must find end of file. A file that grew after file_size was taken
    // is therefore refused rather than cut short.
    if (!in.read(data.data(), static_cast<std::streamsize>(size)) || in.peek() != EOF) {
        throw std::runtime_error(path.string() + ": cannot be read whole");
    }
    return data;
}

void AddEntry(SkinPackage& package, const std::string& name, const fs::path& path,
              const fs::path& output) {
    std::error_code error;
    // While the output does not exist yet, equivalent yields false with `error` set, so a first
    // run passes. An input that is the output file, reached by any path, is refused.
    if (fs::equivalent(path, output, error)) {
        throw std::runtime_error(path.string() + ": the output package cannot be an input");
    }
    std::string data = ReadWholeFile(path);
    try {
        package.Add(name, std::move(data));
    } catch (const std::runtime_error& refused) {
        throw std::runtime_error(path.string() + ": " + refused.what());
    }
}

void AddFolder(SkinPackage& package, const fs::path& folder, const fs::path& output) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Only subfolders are refused here. Other non-regular entries pass this check and are
        // refused by ReadWholeFile when read.
        if (entry.is_directory()) {
            throw std::runtime_error(entry.path().string() +
                                     ": a subfolder; skin packages hold no folders");
        }
        files.push_back(entry.path());
    }
    // Directory order depends on the file system; the package must not.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        // Names compare by byte, so "B.png" sorts before "a.png".
        return a.filename().string() < b.filename().string();
    });
    for (const fs::path& file : files) {
        AddEntry(package, file.filename().string(), file, output);
    }
}

} // namespace

void CollectEntries(const std::vector<PackInput>& inputs, const fs::path& output,
                    SkinPackage& package) {
    for (const PackInput& input : inputs) {
        std::error_code error;
        // A named entry is always read as a file, even when its path is a folder, and
        // ReadWholeFile then refuses it as not a regular file. A missing unnamed path also goes to
        // AddEntry, which reports it as no such file.
        if (input.name.empty() && fs::is_directory(input.path, error)) {
            AddFolder(package, input.path, output);
        } else {
            AddEntry(package, input.name.empty() ? input.path.filename().string() : input.name,
                     input.path, output);
        }
    }
}

} // namespace skinpack
