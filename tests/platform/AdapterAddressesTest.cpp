/*
 * Builds a fake tree of interface folders, each holding address and ifindex files, and checks what
 * AdapterAddresses and AdapterAddressText make of it. Loopback, all-zero, empty and repeated
 * addresses are skipped, the rest are ordered by interface index, lower-cased and joined without
 * separators.
 */
#include "platform/AdapterAddresses.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each interface is a folder named after it, holding the address and the index in separate
// newline-terminated files.
void AddInterface(const TempDir& root, const std::string& name, int index, const std::string& mac) {
    WriteFile(root / name / "address", mac + "\n");
    WriteFile(root / name / "ifindex", std::to_string(index) + "\n");
}

} // namespace

TEST(AdapterAddresses, InterfaceOrderWithoutLoopbackZeroOrRepeats) {
    TempDir root;
    AddInterface(root, "lo", 1, "00:00:00:00:00:00");
    AddInterface(root, "wlan0", 3, "AA:bb:cc:00:11:22");
    AddInterface(root, "eth0", 2, "02:42:ac:11:00:02");
    AddInterface(root, "bond0", 4, "02:42:ac:11:00:02");
    AddInterface(root, "tun0", 5, "");  // no hardware address

    const auto addresses = platform::AdapterAddresses(root.path().string());
    // eth0 (index 2) comes before wlan0 (index 3) although it was created later, and bond0 repeats
    // eth0's address and is dropped.
    EXPECT_EQ(platform::AdapterAddressText(addresses), "02:42:ac:11:00:02aa:bb:cc:00:11:22");
}

// A missing root folder gives an empty list and empty text, not an error.
TEST(AdapterAddresses, MissingFolderGivesNothing) {
    TempDir root;
    EXPECT_TRUE(platform::AdapterAddresses((root / "absent").string()).empty());
    EXPECT_EQ(platform::AdapterAddressText({}), "");
}
