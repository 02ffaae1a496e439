#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The user's own settings store, in place of the registry's current-user hive: one key is one
// small file of "NAME=value" lines under the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), for example "Brimble/ashmoor_17". Each write replaces the file through a temporary
// file and a rename, so a crash leaves the old or the new values, never a mix. Thread-safe.
class UserStore {
public:
    // `key`: a relative path below the configuration folder.
    explicit UserStore(std::string key);

    // Opens the key, creating it (and its folders, private to the user) when missing. False
    // when it can neither be opened nor created: values are then neither read nor written.
    // `existed` tells whether the key was there before.
    bool OpenOrCreate(bool& existed);
    // A value of the key; nothing when the key or the value is missing.
    std::optional<std::string> Read(const std::string& name) const;
    // Sets a value (names are letters, digits and '_'); false when the key cannot be written.
    bool Write(const std::string& name, const std::string& value);
    // The file of the key (empty when no configuration folder is known).
    const std::string& Path() const { return m_path; }

private:
    std::optional<std::map<std::string, std::string>> Load() const;

    mutable std::mutex m_lock;
    std::string m_path;
};

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when neither is known.
std::string UserConfigFolder();

} // namespace platform
