#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uitest {

// A parsed JSON value, for reading what the programs under test write.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text; // UTF-8
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member of that name, or a null value.
    const JsonValue& operator[](std::string_view name) const;
    int Int() const { return static_cast<int>(number); }
};

// Nothing when the text is not one well-formed JSON value.
std::optional<JsonValue> ParseJson(std::string_view text);

} // namespace uitest
