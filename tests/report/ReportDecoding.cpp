/*
 * Recovers a report query the way the service reads it, then splits it into fields for the tests.
 * Unscramble turns pairs of hex digits back into bytes, removes the key stream and undoes the
 * five-for-four packing. ParseQuery splits the result at '&' and then at '='. QueryValue looks up
 * one field and fails the test when it is absent.
 */
#include "ReportDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace reporttest {

std::optional<std::string> Unscramble(const std::string& hex) {
    // Only upper-case digits, in pairs, are accepted; anything else is not a scrambled text, so
    // the caller gets no value.
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    std::string s;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const auto byte = static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
        // Each byte is XORed with the key stream character at its position, and the key stream
        // repeats every 32 bytes.
        s.push_back(static_cast<char>(byte ^ kServiceKeyStream[(i / 2) % 32]));
    }
    const size_t groups = s.size() / 5;
    // Each full group of five bytes gives four. A tail of 1 to 3 bytes is kept one for one, and a
    // tail of 4 cannot come from the scrambler. Example: 9 bytes scramble to 11, which is two
    // groups of five plus a one-byte tail.
    if (s.size() % 5 == 4) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < groups; ++i) {
        uint8_t o[5];
        for (size_t k = 0; k < 5; ++k) {
            o[k] = static_cast<uint8_t>(s[5 * i + k]);
        }
        o[0] = static_cast<uint8_t>(~o[0]);
        o[2] = static_cast<uint8_t>(~o[2]);
        o[4] = static_cast<uint8_t>(~o[4]);
        // The low bit of the first byte chose whether byte 2 or byte 3 was swapped with the
        // filler. Bytes 1 and 3 hold differences, which are added back below.
        std::swap(o[2 + (o[0] & 1)], o[4]);
        bytes.push_back(static_cast<char>(o[0]));
        bytes.push_back(static_cast<char>(o[1] + o[0]));
        bytes.push_back(static_cast<char>(o[2]));
        bytes.push_back(static_cast<char>(o[3] + o[2]));
    }
    for (size_t i = 5 * groups; i < s.size(); ++i) {
        bytes.push_back(static_cast<char>(~static_cast<uint8_t>(s[i])));
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // The `<=` still yields a field after a final '&' and for an empty query. For example, "a=1&b"
    // gives (a,1) and (b,"").
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string field = query.substr(start, end - start);
        const size_t equals = field.find('=');
        fields.emplace_back(field.substr(0, equals),
                            equals == std::string::npos ? "" : field.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

std::string QueryValue(const std::vector<std::pair<std::string, std::string>>& fields,
                       const std::string& key) {
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return value;
        }
    }
    // This is a non-fatal failure; the empty return lets the rest of the test run.
    ADD_FAILURE() << "query has no " << key;
    return {};
}

} // namespace reporttest
