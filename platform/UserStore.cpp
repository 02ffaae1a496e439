/*
 * Keeps a user's settings as NAME=value lines in one file under the configuration folder.
 * OpenOrCreate makes the folders and the file. Read and Write both go through Load, which parses
 * the whole file, while the caller holds m_lock. Write then serializes every value, escaping
 * backslash, line feed and carriage return, into a temporary file and renames it over the key.
 */
#include "platform/UserStore.h"

#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Values may hold any byte but a line feed would end their line: both are escaped.
std::string Escape(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Reverses Escape: "\\n" becomes a line feed and "\\r" a carriage return; a backslash before any
// other character yields that character, so "\\\\" gives one backslash, and a lone backslash at
// the end is kept as it is.
std::string Unescape(const std::string& text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char next = text[++i];
        value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return value;
}

// Names are restricted to ASCII letters, digits and '_', so a name can never hold the '=' or line
// feed that frame a line.
bool ValidName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_';
        if (!word) {
            return false;
        }
    }
    return true;
}

// Creates every missing folder of `path` below `base`, private to the user.
bool MakeFolders(const std::string& base, const std::string& relative) {
    std::string folder = base;
    size_t start = 0;
    // Only the parts of `relative` that end in a slash are made folders; the last part is the
    // file's name. For example, "Brimble/ashmoor_17" creates base/Brimble and leaves ashmoor_17 to
    // the caller.
    while (start < relative.size()) {
        const size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            break;
        }
        folder += "/" + relative.substr(start, slash - start);
        if (!EnsurePrivateFolder(folder)) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

std::string UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative $XDG_CONFIG_HOME or $HOME is ignored, so the store never lands relative to the
    // working folder.
    if (config != nullptr && config[0] == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    return {};
}

UserStore::UserStore(std::string key) {
    const std::string base = UserConfigFolder();
    // An empty key or an unknown configuration folder leaves m_path empty, which every later call
    // takes as "no store".
    if (!base.empty() && !key.empty()) {
        m_path = base + "/" + key;
    }
}

bool UserStore::OpenOrCreate(bool& existed) {
    std::lock_guard<std::mutex> guard(m_lock);
    existed = false;
    if (m_path.empty()) {
        return false;
    }
    const std::string base = UserConfigFolder();
    if (access(base.c_str(), F_OK) != 0 && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // m_path begins with base plus '/', so this strips that prefix to recover the key.
    if (!MakeFolders(base, m_path.substr(base.size() + 1))) {
        return false;
    }
    const int fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        existed = true;
        return true;
    }
    // O_EXCL creates the file only if it is still absent; when another process created it in
    // between, this open fails and false is returned.
    const int created =
        open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created < 0) {
        return false;
    }
    close(created);
    return true;
}

// Takes no lock itself: Read and Write call it while holding m_lock.
std::optional<std::map<std::string, std::string>> UserStore::Load() const {
    const int fd = m_path.empty() ? -1 : open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    ssize_t got = 0;
    // A read interrupted by a signal is retried; the loop ends at end of file or on any other
    // error, and the values read up to then are parsed.
    while ((got = read(fd, chunk, sizeof(chunk))) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            content.append(chunk, static_cast<size_t>(got));
        }
    }
    close(fd);
    std::map<std::string, std::string> values;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        // Lines without '=' or with an invalid name are skipped; when a name repeats, the later
        // line wins.
        if (equals != std::string::npos && ValidName(line.substr(0, equals))) {
            values[line.substr(0, equals)] = Unescape(line.substr(equals + 1));
        }
    }
    return values;
}

std::optional<std::string> UserStore::Read(const std::string& name) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto values = Load();
    if (!values) {
        return std::nullopt;
    }
    const auto found = values->find(name);
    return found != values->end() ? std::optional<std::string>(found->second) : std::nullopt;
}

bool UserStore::Write(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!ValidName(name)) {
        return false;
    }
    // A missing or unopenable key file fails the write, so OpenOrCreate must succeed first.
    auto values = Load();
    if (!values) {
        return false;
    }
    (*values)[name] = value;
    std::string content;
    // The map keeps names sorted, so the file is always rewritten in name order, whatever order
    // the values were written in.
    for (const auto& [key, text] : *values) {
        content += key + "=" + Escape(text) + "\n";
    }
    // The temporary file sits beside the key, so the rename stays within one filesystem and
    // replaces the key in one step.
    std::string temporary = m_path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool written = true;
    // Partial writes continue from `done`; a write interrupted by a signal is retried.
    for (size_t done = 0; done < content.size() && written;) {
        const ssize_t count = write(fd, content.data() + done, content.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            written = false;
        }
    }
    // No fsync: the program writes here on its UI thread, which must not wait for the disk
    // while a download fills it; the rename keeps the old values or the new, whole.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), m_path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
