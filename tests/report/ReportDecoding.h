#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reporttest {

// The key stream the report service derives from the scrambling key "Wq5/jLm3C": its MD5 in
// upper-case hexadecimal, worked out independently of the library.
inline const std::string kServiceKeyStream = "8EB3C4DD20947B01DB7F90F3AEEE8FDB";

// What the report service does with a scrambled text: the original bytes, or nothing when the
// text is not a scrambled one.
std::optional<std::string> Unscramble(const std::string& hex);

// A query's key=value pairs in order (split at '&', then at the first '=').
std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& query);

// The value of `key` in a parsed query; fails the test when it is missing.
std::string QueryValue(const std::vector<std::pair<std::string, std::string>>& fields,
                       const std::string& key);

} // namespace reporttest
