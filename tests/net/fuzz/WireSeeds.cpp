// Writes the fuzzer's seed corpus into the folder given: each fixture message once as a packet
// and once as its bare bytes behind a zero byte (which the fuzzer frames itself).
#include "WireFixtures.h"
#include "WireTestUtil.h"

#include "net/messages/TzkNetPacketWriter.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteSeed(const std::string& path, const uint8_t* bytes, size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    return length != 0 && static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    TZK::NETWORK::TzkNetPacketWriter writer;
    int index = 0;
    for (const auto build : wirefixtures::AllBuilders()) {
        const auto msg = build();
        wiretest::Bytes bare = wiretest::Serialized(*msg);
        bare.insert(bare.begin(), 0);
        const std::string name = folder + "/seed-" + std::to_string(index++);
        if (!WriteSeed(name + "-packet", writer.GetPacket(), writer.Encode(*msg, 1)) ||
            !WriteSeed(name + "-bare", bare.data(), bare.size())) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
