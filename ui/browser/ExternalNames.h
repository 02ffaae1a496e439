#pragma once

// The names a page calls on the external object, with their identifiers: the fixed ones, and
// those the program registers at run time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BrimbleUI::web {

// What a fixed name does when called.
enum class FixedAction {
    AnswerTrue,     // returns true
    Nothing,        // returns nothing; it exists so that a page can test for it
    FetchLocalPage, // navigates to a page in the local folder
};

struct FixedName {
    const char* name;
    int id;
    FixedAction action;
};

constexpr int kUnknownName = -1;
// Names longer than this are not registered.
constexpr std::size_t kMaxNameLength = 64;

// The fixed names in identifier order.
const std::vector<FixedName>& FixedNames();
// The fixed name of that name (matched exactly), or null.
const FixedName* FindFixedName(std::string_view name);

class ExternalNames {
public:
    // The identifier of a name: fixed names first, then registered ones; kUnknownName for
    // names found nowhere.
    int IdOf(std::string_view name) const;
    // Registers a name: a letter, "_" or "$" followed by letters, digits, "_" or "$". Fixed
    // names, fixed identifiers, identifiers below 1 and an identifier that another name has are
    // refused; registering a name again gives it the new identifier.
    bool Register(std::string_view name, int id);
    const std::vector<std::pair<std::string, int>>& Registered() const { return m_registered; }

private:
    std::vector<std::pair<std::string, int>> m_registered;
};

} // namespace BrimbleUI::web
