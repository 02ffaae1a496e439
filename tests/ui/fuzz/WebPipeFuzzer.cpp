// Cuts arbitrary bytes into page helper messages, fed in pieces as a socket delivers them, and
// checks that every message taken encodes back to the bytes it came from.

#include "ui/browser/WebPipe.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using BrimbleUI::web::FrameReader;
    FrameReader reader;
    // The first byte chooses the size of the pieces.
    const size_t piece = size > 0 ? (data[0] % 17) + 1 : 1;
    const auto* bytes = reinterpret_cast<const char*>(data);
    std::string taken;
    for (size_t at = 0; at < size; at += piece) {
        reader.Feed(bytes + at, std::min(piece, size - at));
        BrimbleUI::web::WebMessage message;
        FrameReader::Result result;
        while ((result = reader.Next(message)) == FrameReader::Result::Message) {
            taken += BrimbleUI::web::EncodeFrame(message);
        }
        if (result == FrameReader::Result::Malformed) {
            break;
        }
    }
    if (taken.size() > size || taken != std::string(bytes, taken.size())) {
        std::abort();
    }
    return 0;
}
