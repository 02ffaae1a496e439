#include "ui/browser/LocalPages.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace BrimbleUI::web {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// realpath allocates its result with malloc, so the unique_ptr frees it. The result is nullopt
// when the path cannot be resolved, for example when it does not exist.
std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

bool IsAcceptedName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '%' || u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ProgramFolder() {
    char path[4096];
    // readlink writes no terminating NUL, so its returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(length));
    // For a program at /opt/app/run, this returns /opt/app.
    return program.substr(0, program.rfind('/'));
}

std::optional<std::string> FilePathOf(std::string_view address) {
    constexpr std::string_view kScheme = "file://";
    if (address.size() < kScheme.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(address[i]))) != kScheme[i]) {
            return std::nullopt;
        }
    }
    std::string_view rest = address.substr(kScheme.size());
    // The query and fragment are dropped before decoding.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    // The decoded path keeps its leading slash.
    const std::string_view encoded = rest.substr(slash);
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path.push_back(encoded[i]);
            continue;
        }
        // "%2F" gives high 2 and low 15, which decodes to 47, the character '/'. A cut-off escape
        // such as "%4" leaves low at -1 and is refused, and "%00" is refused so the path never
        // holds a NUL byte.
        const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return path;
}

std::string FileAddressOf(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // Letters, digits and "/-._~" are kept as they are; anything else, such as a space,
        // becomes "%20"-style hex.
        if (std::isalnum(u) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            address.push_back(c);
        } else {
            address.push_back('%');
            address.push_back(kHex[u >> 4]);
            address.push_back(kHex[u & 0xF]);
        }
    }
    return address;
}

std::optional<std::string> InsideFolder(const std::string& path, const std::string& folder) {
    const auto realFolder = RealPath(folder);
    const auto realPath = RealPath(path);
    if (!realFolder || !realPath) {
        return std::nullopt;
    }
    // The trailing slash keeps folder /srv/pages from matching /srv/pages2/x. The size check
    // refuses the folder itself, which matters when the folder is "/".
    const std::string prefix = *realFolder == "/" ? "/" : *realFolder + "/";
    if (realPath->compare(0, prefix.size(), prefix) != 0 || realPath->size() == prefix.size()) {
        return std::nullopt;
    }
    return realPath;
}

std::optional<std::string> LocalPagePath(const std::string& folder,
                                         const std::vector<std::string>& parts) {
    if (folder.empty()) {
        return std::nullopt;
    }
    std::string relative;
    // A part may hold several names joined by "/", so {"docs/a.html"} gives "/docs/a.html". Empty
    // parts are skipped, but an empty name inside a part, as in "a//b", is refused.
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = part.find('/', start);
            const std::string_view name =
                std::string_view(part).substr(start, end == std::string::npos ? end : end - start);
            if (!IsAcceptedName(name)) {
                return std::nullopt;
            }
            relative += "/";
            relative += name;
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // When every part was empty, there is no page to name.
    if (relative.empty()) {
        return std::nullopt;
    }
    auto page = InsideFolder(folder + relative, folder);
    struct stat info {};
    // The resolved page must exist and be a regular file; a directory is refused.
    if (!page || stat(page->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return page;
}

} // namespace BrimbleUI::web
