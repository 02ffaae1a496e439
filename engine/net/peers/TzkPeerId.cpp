#include "net/peers/TzkPeerId.h"

#include "core/TzkHardWareInfo.h"
#include "core/TzkSHA1.h"

#include <cstdio>
#include <exception>
#include <string>
#include <uuid/uuid.h>

namespace TZK {
namespace P2P {

CORE::TzkDigest PeerIdFromAdapters(CORE::TzkHardWareInfoI* pInfo) {
    if (pInfo != nullptr) {
        try {
            const std::string text = pInfo->GetInfo("Win32_NetWorkAdapter", "MACAddress");
            return CORE::CSHA1::Hash(text.data(), text.size());
        } catch (const std::exception&) {
            // The GUID below stands in for an unreadable machine.
        }
    }
    return PeerIdFromNewGuid();
}

CORE::TzkDigest PeerIdFromGuid(const uint8_t (&guid)[16]) {
    char block[64] = {};
    // The text of the GUID's fields, which are the bytes below in this order.
    std::snprintf(block, sizeof(block),
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid[0],
                  guid[1], guid[2], guid[3], guid[4], guid[5], guid[6], guid[7], guid[8], guid[9],
                  guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
    return CORE::CSHA1::Hash(block, sizeof(block));
}

CORE::TzkDigest PeerIdFromNewGuid() {
    uuid_t guid;
    uuid_generate(guid);
    return PeerIdFromGuid(guid);
}

} // namespace P2P
} // namespace TZK
