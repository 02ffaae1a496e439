#pragma once

// Origins of page addresses: who a page is, for deciding whether it may reach the script bridge.

#include <string>
#include <string_view>
#include <vector>

namespace BrimbleUI::web {

// "scheme://host[:port]" of an http or https address, lower case, without its default port;
// "file://" for any local file. Empty for other schemes and for addresses that cannot be read
// (no host, a bad port, escapes in the host): those never match an allowed origin.
std::string OriginOf(std::string_view address);

// The origins whose pages get the bridge; entries are kept as OriginOf makes them.
class OriginList {
public:
    // False (and nothing added) for an entry that names no origin.
    bool Add(std::string_view origin);
    bool Contains(std::string_view origin) const;
    bool Empty() const { return m_origins.empty(); }
    const std::vector<std::string>& Origins() const { return m_origins; }

private:
    std::vector<std::string> m_origins;
};

} // namespace BrimbleUI::web
