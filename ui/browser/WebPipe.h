#pragma once

// The messages between the browser node and its page helper (brimble-web), over one stream
// socket. A frame is a 32-bit little-endian length and that many bytes: one kind byte, then
// fields, each a 32-bit little-endian length and its bytes (texts in UTF-8, numbers in
// decimal). Shared by the library and the helper; no window system or toolkit here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BrimbleUI::web {

enum class Kind : std::uint8_t {
    // ---- to the helper
    Embed = 1,    // X window to live in, width, height
    Policy = 2,   // local page folder (empty: none), then the origins that get the bridge
    Names = 3,    // names registered at run time: name, identifier, name, identifier, ...
    Navigate = 4, // address
    Back = 5,
    Forward = 6,
    Reload = 7,
    Stop = 8,
    RunScript = 9, // script, run in the main frame of the page shown
    Resize = 10,   // width, height
    Reply = 11,    // call number, "value" or "error", then a value (type, text) or a message
    // ---- from the helper
    Ready = 64,       // the page view is in its window
    Failed = 65,      // reason; the helper ends
    Call = 66,        // call number, origin, address, name, then arguments as (type, text) pairs
    Loaded = 67,      // address of the page whose load finished
    ScriptError = 68, // message, address, line, column
    Refused = 69,     // address of a navigation the helper refused
};

struct WebMessage {
    Kind kind;
    std::vector<std::string> fields;
};

// The largest frame either side sends or takes; a longer one breaks the connection.
constexpr std::size_t kMaxFrame = 1u << 20;

// The frame of a message; empty when it would exceed kMaxFrame.
std::string EncodeFrame(const WebMessage& message);

// Cuts a byte stream into messages.
class FrameReader {
public:
    enum class Result { Message, NeedMore, Malformed };

    void Feed(const char* data, std::size_t size);
    // The next whole message. Malformed (a length beyond kMaxFrame, an empty frame or a field
    // running past its frame) is final: the stream cannot be trusted after it.
    Result Next(WebMessage& message);
    // Bytes taken in that are not yet part of a message.
    std::size_t Buffered() const { return m_buffer.size() - m_start; }

private:
    std::string m_buffer;
    std::size_t m_start = 0;
    bool m_broken = false;
};

} // namespace BrimbleUI::web
