/*
 * Builds the JavaScript text of the bridge. JsonString makes literals, and the private helpers
 * turn origins, registered names and fixed names into array literals that PageScript and
 * RelayScript splice into fixed script bodies. The two scripts meet only through document events.
 * The page script dispatches "brimble-call" with a JSON request that carries a sequence number.
 * The relay forwards it to the helper and answers with "brimble-reply" under the same number, and
 * "brimble-names" carries names added later.
 */
#include "BridgeScripts.h"

#include "ui/browser/ExternalNames.h"

#include <cstdio>

namespace BrimbleUI::web {
namespace {

// The largest request the relay forwards (the frame limit less room for the rest of a call).
constexpr std::size_t kMaxRequest = 512 * 1024;

std::string OriginsArray(const std::vector<std::string>& origins) {
    std::string array = "[";
    for (const std::string& origin : origins) {
        // The array starts as "[", so a size above one means an element is already in and a comma
        // is due; {"a", "b"} gives ["a","b"].
        array += (array.size() > 1 ? "," : "") + JsonString(origin);
    }
    return array + "]";
}

std::string NamesArray(const std::vector<std::pair<std::string, int>>& names) {
    std::string array = "[";
    for (const auto& name : names) {
        // Each pair becomes a two-element array: {"Open", 7} gives ["Open",7].
        array += (array.size() > 1 ? "," : "") + std::string("[") + JsonString(name.first) + "," +
                 std::to_string(name.second) + "]";
    }
    return array + "]";
}

std::string FixedArray() {
    std::string array = "[";
    for (const FixedName& fixed : FixedNames()) {
        // Each fixed action maps to the word the page script tests: "true", "call" or "nothing".
        const char* action = fixed.action == FixedAction::AnswerTrue       ? "true"
                             : fixed.action == FixedAction::FetchLocalPage ? "call"
                                                                           : "nothing";
        array += (array.size() > 1 ? "," : "") + std::string("[") + JsonString(fixed.name) + "," +
                 JsonString(action) + "]";
    }
    return array + "]";
}

// Both scripts decide alike who the page is; a local file's origin is "file://".
constexpr const char* kOriginCheck = R"JS(
  const origin = location.protocol === 'file:' ? 'file://' : location.origin;
  if (!allowed.includes(origin)) return;
)JS";

} // namespace

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                quoted += escape;
            } else {
                quoted.push_back(c);
            }
        }
    }
    // Line and paragraph separators end a string literal in older script engines.
    for (const std::string& separator :
         {std::string("\xE2\x80\xA8"), std::string("\xE2\x80\xA9")}) {
        // This runs after the first pass, so the backslash of the inserted escape is not doubled.
        // The search can resume at the same place because the escape holds no separator byte.
        for (std::size_t at = quoted.find(separator); at != std::string::npos;
             at = quoted.find(separator, at)) {
            // The last byte tells the two apart: A8 for U+2028, A9 for U+2029.
            quoted.replace(at, separator.size(),
                           separator.back() == '\xA8' ? "\\u2028" : "\\u2029");
        }
    }
    return quoted + "\"";
}

std::string PageScript(const std::vector<std::string>& origins,
                       const std::vector<std::pair<std::string, int>>& names) {
    // The origin check sits right after `allowed` and returns from the whole function, so a page
    // of any other origin gets no window.external at all. Inside, each call takes the next number
    // and keeps its resolve and reject in `pending`. A reply with an unknown number is dropped,
    // and a registered name never replaces a fixed one or a name already defined.
    return std::string("(() => {\n  'use strict';\n  const allowed = ") + OriginsArray(origins) +
           ";" + kOriginCheck + "  const fixed = " + FixedArray() +
           ";\n  const registered = " + NamesArray(names) + ";\n" + R"JS(
  const pending = new Map();
  let nextCall = 1;
  const encode = (value) => {
    switch (typeof value) {
      case 'boolean': return ['boolean', String(value)];
      case 'number':
      case 'bigint': return ['number', String(value)];
      case 'string': return ['string', value];
      case 'object': return value === null ? ['null', ''] : ['object', JSON.stringify(value)];
      default: return ['undefined', ''];
    }
  };
  const decode = (type, text) => {
    switch (type) {
      case 'boolean': return text === 'true';
      case 'number': return Number(text);
      case 'string': return text;
      case 'null': return null;
      case 'object': return JSON.parse(text);
      default: return undefined;
    }
  };
  const call = (name, args) => new Promise((resolve, reject) => {
    const seq = nextCall++;
    let detail;
    try {
      detail = JSON.stringify({seq, name, args: Array.from(args, (arg) => encode(arg))});
    } catch (error) {
      reject(error);
      return;
    }
    pending.set(seq, [resolve, reject]);
    document.dispatchEvent(new CustomEvent('brimble-call', {detail}));
  });
  document.addEventListener('brimble-reply', (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch (error) { return; }
    const entry = reply && pending.get(reply.seq);
    if (!entry) return;
    pending.delete(reply.seq);
    if (!reply.ok) {
      entry[1](new Error(String(reply.error)));
      return;
    }
    try { entry[0](decode(reply.type, reply.text)); } catch (error) { entry[1](error); }
  });
  const external = {};
  // Read as a value, every name stands for true.
  const define = (name, body) => {
    const method = function () { return body(arguments); };
    method.valueOf = () => true;
    Object.defineProperty(external, name, {value: method, enumerable: true});
  };
  for (const [name, action] of fixed) {
    define(name, action === 'true' ? () => true
               : action === 'call' ? (args) => call(name, args) : () => undefined);
  }
  const addNames = (names) => {
    for (const [name] of names) {
      if (typeof name === 'string' && !(name in external)) define(name, (args) => call(name, args));
    }
  };
  addNames(registered);
  document.addEventListener('brimble-names', (event) => {
    try { addNames(JSON.parse(event.detail)); } catch (error) {}
  });
  try {
    Object.defineProperty(window, 'external', {value: external, enumerable: true});
  } catch (error) {
    window.external = external;
  }
})();
)JS";
}

std::string RelayScript(const std::vector<std::string>& origins) {
    // The relay drops any request that is not a string of at most maxRequest, is not JSON, or
    // lacks a safe integer seq, a name text and an array of (type, text) text pairs. Arguments are
    // flattened into type, text, type, text, the form the Call message carries. Page errors go to
    // the same channel with an "error" field. brimbleAnnounceNames is defined here, in the relay's
    // world.
    return std::string("(() => {\n  'use strict';\n  const allowed = ") + OriginsArray(origins) +
           ";" + kOriginCheck + "  const maxRequest = " + std::to_string(kMaxRequest) + ";\n" +
           "  const bridge = window.webkit.messageHandlers." + kBridgeChannel + ";\n" + R"JS(
  document.addEventListener('brimble-call', (event) => {
    if (typeof event.detail !== 'string' || event.detail.length > maxRequest) return;
    let request;
    try { request = JSON.parse(event.detail); } catch (error) { return; }
    if (!request || !Number.isSafeInteger(request.seq) || typeof request.name !== 'string' ||
        !Array.isArray(request.args)) {
      return;
    }
    const args = [];
    for (const arg of request.args) {
      if (!Array.isArray(arg) || typeof arg[0] !== 'string' || typeof arg[1] !== 'string') return;
      args.push(arg[0], arg[1]);
    }
    const answer = (reply) => {
      reply.seq = request.seq;
      document.dispatchEvent(new CustomEvent('brimble-reply', {detail: JSON.stringify(reply)}));
    };
    bridge.postMessage({name: request.name, args, origin, address: location.href}).then(
      (value) => answer({ok: true, type: String(value.type), text: String(value.text)}),
      (error) => answer({ok: false, error: String(error && error.message || error)}));
  });
  window.addEventListener('error', (event) => {
    bridge.postMessage({error: String(event.message), address: String(event.filename || ''),
                        line: event.lineno | 0, column: event.colno | 0}).catch(() => {});
  });
  globalThis.brimbleAnnounceNames = (names) => {
    document.dispatchEvent(new CustomEvent('brimble-names', {detail: JSON.stringify(names)}));
  };
})();
)JS";
}

std::string AnnounceNamesScript(const std::vector<std::pair<std::string, int>>& names) {
    // Does nothing where the relay has not run, since the function is then undefined; otherwise
    // the page script adds each name not yet defined.
    return "if (typeof brimbleAnnounceNames === 'function') brimbleAnnounceNames(" +
           NamesArray(names) + ");";
}

} // namespace BrimbleUI::web
