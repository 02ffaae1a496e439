/*
 * Turns messages into length-prefixed frames and cuts a received byte stream back into them.
 * EncodeFrame builds the whole frame in one go. FrameReader keeps the bytes it is fed in one
 * buffer with a read offset. It hands out a message only when its full frame is present, and it
 * stays broken after the first bad frame.
 */
#include "ui/browser/WebPipe.h"

namespace BrimbleUI::web {
namespace {

// Writes the low four bytes, least significant first: 300 becomes 2C 01 00 00.
void PutLength(std::string& out, std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::uint32_t GetLength(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

} // namespace

std::string EncodeFrame(const WebMessage& message) {
    // Counts one byte for the kind and, for each field, four length bytes plus its text; checking
    // after every field stops the sum before it can pass the limit.
    std::size_t body = 1;
    for (const std::string& field : message.fields) {
        body += 4 + field.size();
        if (body > kMaxFrame) {
            return {};
        }
    }
    std::string frame;
    frame.reserve(4 + body);
    PutLength(frame, body);
    frame.push_back(static_cast<char>(message.kind));
    for (const std::string& field : message.fields) {
        PutLength(frame, field.size());
        frame += field;
    }
    return frame;
}

void FrameReader::Feed(const char* data, std::size_t size) {
    if (m_broken) {
        return;
    }
    // What was consumed goes before the buffer grows, so it never holds more than one frame
    // and the bytes of one read beyond it.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, size);
}

FrameReader::Result FrameReader::Next(WebMessage& message) {
    if (m_broken) {
        return Result::Malformed;
    }
    const std::size_t available = m_buffer.size() - m_start;
    if (available < 4) {
        return Result::NeedMore;
    }
    const char* frame = m_buffer.data() + m_start;
    const std::uint32_t length = GetLength(frame);
    // A zero length leaves no room for the kind byte.
    if (length == 0 || length > kMaxFrame) {
        m_broken = true;
        return Result::Malformed;
    }
    if (available - 4 < length) {
        return Result::NeedMore;
    }
    const char* body = frame + 4;
    // The kind byte is not checked against Kind; values outside it pass through as they are.
    message.kind = static_cast<Kind>(static_cast<unsigned char>(body[0]));
    message.fields.clear();
    std::size_t at = 1;
    while (at < length) {
        if (length - at < 4) {
            m_broken = true;
            return Result::Malformed;
        }
        const std::uint32_t size = GetLength(body + at);
        at += 4;
        if (size > length - at) {
            m_broken = true;
            return Result::Malformed;
        }
        message.fields.emplace_back(body + at, size);
        at += size;
    }
    // The offset moves only after a whole frame has been read, so NeedMore leaves a partial frame
    // in place for the next Feed.
    m_start += 4 + length;
    return Result::Message;
}

} // namespace BrimbleUI::web
