#pragma once

// The scripts that give a page the external object. Both run at the start of every document
// of the main frame, and only when the page's origin is listed:
// - the page script (the page's own world) defines window.external: the fixed names answer at
//   once; FetchServerInfo and the names registered at run time send a request event to the
//   document and return a promise that the answer event settles;
// - the relay script (a world of its own, which the page's scripts cannot reach) takes the
//   request events, sends them to the helper through the only message channel of that world,
//   and dispatches the answers. Frames inside the page get neither script, and the channel is
//   not visible to any script of the page itself.

#include <string>
#include <utility>
#include <vector>

namespace BrimbleUI::web {

// The script world of the relay and its message channel.
constexpr const char* kRelayWorld = "brimble-relay";
constexpr const char* kBridgeChannel = "brimble";

// A text as a JSON (and JavaScript) string literal.
std::string JsonString(const std::string& text);

std::string PageScript(const std::vector<std::string>& origins,
                       const std::vector<std::pair<std::string, int>>& names);
std::string RelayScript(const std::vector<std::string>& origins);
// Run in the relay's world of the page shown: hands newly registered names to its page script.
std::string AnnounceNamesScript(const std::vector<std::pair<std::string, int>>& names);

} // namespace BrimbleUI::web
