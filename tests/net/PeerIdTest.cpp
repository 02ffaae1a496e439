/*
 * Checks how a peer id is derived. From a hardware info service reading a temporary interface
 * tree, the id is the digest of the adapter address text. It is the same for the same adapters and
 * fixed for a machine without adapters. When the service is missing or throws, each call gets a
 * different id made from a random GUID, and the GUID form pads the braced text before digesting
 * it. The last test ties the process-wide registry's own id to the real machine's adapters.
 */
#include "TempDir.h"

#include "core/TzkHardWareInfo.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "net/peers/TzkPeerId.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using TZK::CORE::TzkHardWareInfo;
using TZK::P2P::PeerIdFromAdapters;

// Lays out one interface as a directory named after it, holding an address file and an ifindex
// file, each ending in a newline.
void AddInterface(const testsupport::TempDir& sys, const std::string& name, int index,
                  const std::string& mac) {
    std::filesystem::create_directories(sys / name);
    testsupport::WriteFile(sys / name / "address", mac + "\n");
    testsupport::WriteFile(sys / name / "ifindex", std::to_string(index) + "\n");
}

TEST(PeerId, IsTheDigestOfTheAdapterAddressText) {
    testsupport::TempDir sys;
    // As the comment on the expected digest shows, lo does not appear in the text; only eth0 and
    // wlan0 do.
    AddInterface(sys, "wlan0", 3, "02:aa:bb:cc:dd:ee");
    AddInterface(sys, "lo", 1, "00:00:00:00:00:00");
    AddInterface(sys, "eth0", 2, "52:54:00:12:34:56");
    TzkHardWareInfo info(sys.path().string());
    // SHA-1 of "52:54:00:12:34:5602:aa:bb:cc:dd:ee"
    EXPECT_STREQ(PeerIdFromAdapters(&info).GetText(), "020F70411355FB311BF9AC8FCC635C34AF2F2F80");

    // Another machine with the same adapters, or this one at its next start: the same id.
    TzkHardWareInfo again(sys.path().string());
    EXPECT_EQ(PeerIdFromAdapters(&again), PeerIdFromAdapters(&info));
}

TEST(PeerId, MachineWithoutAdaptersHasTheDigestOfTheEmptyText) {
    testsupport::TempDir sys;
    TzkHardWareInfo info(sys.path().string());
    EXPECT_STREQ(PeerIdFromAdapters(&info).GetText(), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(PeerId, GuidIdIsTheDigestOfTheBracedGuidTextPaddedTo64Bytes) {
    const uint8_t guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // SHA-1 of "{00112233-4455-6677-8899-AABBCCDDEEFF}" followed by 26 zero bytes
    EXPECT_STREQ(TZK::P2P::PeerIdFromGuid(guid).GetText(),
                 "55B6FD225E82D3D70AAC9557C03020D2DC2CC3C8");
}

// A service whose every query throws, to drive the fallback path.
class ThrowingInfo : public TZK::CORE::TzkHardWareInfoI {
public:
    std::string GetInfo(const std::string&, const std::string&) override {
        throw std::runtime_error("adapter query failed");
    }
};

// A null service and a throwing one both fall back, and two fallbacks differ, so the id is not
// stable across starts. The text still has the 40 characters of a digest.
TEST(PeerId, WithoutTheServiceEveryStartGetsAFreshGuidId) {
    ThrowingInfo throwing;
    const auto first = PeerIdFromAdapters(nullptr);
    const auto second = PeerIdFromAdapters(&throwing);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(first.GetText()).size(), 40u);
}

// Instance creates the registry on first use from the machine's own adapters. DestroyInstance
// drops it so that no later test inherits this registry.
TEST(PeerId, TheProcessRegistryUsesTheMachinesAdapters) {
    TzkHardWareInfo machine;
    const auto expected = PeerIdFromAdapters(&machine);
    EXPECT_EQ(TZK::P2P::GP2PClientPeerMng::Instance()->GetSelfPeer()->GetPeerId(), expected);
    TZK::P2P::GP2PClientPeerMng::DestroyInstance();
}

} // namespace
