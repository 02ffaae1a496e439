/*
 * Turns a query into the scrambled hexadecimal text the report service takes. Each four-byte group
 * is reshaped with a per-thread random filler and partly complemented, and leftover bytes are
 * complemented. Everything is then XORed with the MD5 hex digits of the key and written out as two
 * hex digits per byte.
 */
#include "Scramble.h"

#include "Md5Text.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <utility>

namespace pollwick {
namespace {

// Seeded once per thread from the steady clock and the thread id, so threads share no generator
// state and need no lock.
uint8_t FillerByte() {
    // Any value will do; varying it keeps equal queries from scrambling to equal texts.
    thread_local std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>()(std::this_thread::get_id())));
    return static_cast<uint8_t>(generator() & 0xFF);
}

} // namespace

std::optional<std::string> Scramble(const std::string& bytes, const std::string& key) {
    const size_t n = bytes.size();
    const size_t groups = n / 4;
    // Checked before any work is done: 4000 bytes give 1000 groups and 2 * 5000 = 10000 digits,
    // which is over 8190, so nothing is returned.
    if (2 * (n + groups) > kMaxScrambledText) {
        return std::nullopt;
    }
    std::string scrambled;
    scrambled.reserve(n + groups);
    auto in = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    for (size_t i = 0; i < groups; ++i) {
        const uint8_t b0 = in(4 * i), b1 = in(4 * i + 1), b2 = in(4 * i + 2), b3 = in(4 * i + 3);
        // Bytes 1 and 3 are sent as differences from their predecessors, wrapping modulo 256
        // through the uint8_t cast.
        uint8_t o[5] = {b0, static_cast<uint8_t>(b1 - b0), b2, static_cast<uint8_t>(b3 - b2),
                        FillerByte()};
        // The low bit of b0 picks which slot trades places with the filler. Odd b0 (for example
        // 0x41) swaps index 3 with index 4; even b0 swaps index 2 with index 4.
        std::swap(o[2 + (b0 & 1)], o[4]);
        o[0] = static_cast<uint8_t>(~o[0]);
        o[2] = static_cast<uint8_t>(~o[2]);
        o[4] = static_cast<uint8_t>(~o[4]);
        scrambled.append(reinterpret_cast<const char*>(o), sizeof(o));
    }
    // Up to three trailing bytes that do not fill a group are only complemented.
    for (size_t i = 4 * groups; i < n; ++i) {
        scrambled.push_back(static_cast<char>(~in(i)));
    }

    // The key stream is the 32 hex digits of MD5(key), used cyclically, so scrambled byte j is
    // XORed with digit j mod 32.
    const std::string keyStream = Md5UpperHex(key);
    std::string text;
    text.reserve(2 * scrambled.size());
    for (size_t j = 0; j < scrambled.size(); ++j) {
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02X",
                      static_cast<uint8_t>(scrambled[j] ^ keyStream[j % keyStream.size()]));
        text += hex;
    }
    return text;
}

} // namespace pollwick
