/*
 * Maps the names a page calls on the external object to integer identifiers. A fixed table is
 * built once, on first use, and searched linearly. Each object also keeps a list of name and
 * identifier pairs that the program registers, in registration order. IdOf checks the fixed table
 * before that list. Register keeps the two sets apart by name and by identifier, and lets no
 * identifier belong to two registered names.
 */
#include "ui/browser/ExternalNames.h"

#include <algorithm>
#include <cctype>

namespace BrimbleUI::web {
namespace {

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

bool IsNamePart(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

const std::vector<FixedName>& FixedNames() {
    static const std::vector<FixedName> names = {
        {"IsBrimbleWebBrowser", 1, FixedAction::AnswerTrue},
        {"CallFrameMyId", 2, FixedAction::Nothing},
        {"CallClientKernel", 3, FixedAction::Nothing},
        {"CallClientCustom", 4, FixedAction::Nothing},
        {"CallJSFunction", 5, FixedAction::Nothing},
        {"CallClientHookAllMsg", 6, FixedAction::Nothing},
        {"QuestDebugConsole", 7, FixedAction::Nothing},
        {"CallFrame", 8, FixedAction::Nothing},
        {"CallFlash", 9, FixedAction::Nothing},
        {"JsCallExternJs", 10, FixedAction::Nothing},
        {"FetchServerInfo", 12, FixedAction::FetchLocalPage},
    };
    return names;
}

const FixedName* FindFixedName(std::string_view name) {
    for (const FixedName& fixed : FixedNames()) {
        if (name == fixed.name) {
            return &fixed;
        }
    }
    return nullptr;
}

int ExternalNames::IdOf(std::string_view name) const {
    if (const FixedName* fixed = FindFixedName(name)) {
        return fixed->id;
    }
    for (const auto& entry : m_registered) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return kUnknownName;
}

bool ExternalNames::Register(std::string_view name, int id) {
    // Each check can end the test early. "9a" fails because it starts with a digit, a 65-character
    // name is too long, and identifier 0 is below 1.
    if (name.empty() || name.size() > kMaxNameLength || !IsNameStart(name.front()) ||
        !std::all_of(name.begin(), name.end(), IsNamePart) || id < 1 ||
        FindFixedName(name) != nullptr) {
        return false;
    }
    const auto& fixed = FixedNames();
    // A fixed identifier is refused even under a new name. For example, registering "foo" as 12
    // fails.
    if (std::any_of(fixed.begin(), fixed.end(), [id](const FixedName& f) { return f.id == id; })) {
        return false;
    }
    for (const auto& entry : m_registered) {
        // A used identifier is allowed only for the same name, which goes on to the update below.
        // Registering "foo" as 20 fails while "bar" has 20.
        if (entry.second == id && entry.first != name) {
            return false;
        }
    }
    // Registering a name again changes its identifier in place, so the entry keeps its position.
    for (auto& entry : m_registered) {
        if (entry.first == name) {
            entry.second = id;
            return true;
        }
    }
    m_registered.emplace_back(name, id);
    return true;
}

} // namespace BrimbleUI::web
