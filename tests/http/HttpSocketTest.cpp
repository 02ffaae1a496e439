/*
 * Tests CHttpSocket's request text and its choice of server address. FormatRequestHeader is
 * checked byte for byte against the expected GET text, including the Host port and the Range form,
 * and must return -1 when the request does not fit. The address tests inject a resolver and a
 * seeded random source so that getaddrbyname is repeatable. Its first calls hand out the resolved
 * addresses in order, marked kHandedOut, and later calls pick by weight and skip kExcluded
 * entries. Resolution is cached per host and port, which the resolutions counter checks.
 */
#include "http/CHttpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <map>
#include <string>
#include <vector>

namespace {

using TZK::NETWORK::CHttpSocket;
using TZK::NETWORK::HttpAddressEntry;

// The port is stored in network byte order, as sockaddr_in requires.
sockaddr_in Address(const char* ip, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
}

std::string Ip(const HttpAddressEntry* entry) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &entry->address.sin_addr, text, sizeof(text));
    return text;
}

struct RequestCase {
    const char* name;
    int port;
    int64_t from;
    int64_t to;
    const char* expected;
};

// gtest uses this to print only the case name in failure output instead of the raw struct bytes.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestTextTest : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestTextTest, MatchesTheWireFormat) {
    const RequestCase& c = GetParam();
    CHttpSocket socket;
    socket.SetPort(c.port);
    // Per the cases below, Host carries the port only when it is not 80, and a to value at or
    // below from gives an open range, so 100 and 50 yield bytes=100-.
    const int length = socket.FormatRequestHeader("mirror.example", "/pkg/a.bin", c.from, c.to);
    EXPECT_EQ(std::string(c.expected), socket.GetRequestText());
    EXPECT_EQ(static_cast<int>(std::string(c.expected).size()), length);
}

constexpr const char* kHead = "GET /pkg/a.bin HTTP/1.1\r\n";
constexpr const char* kTail = "Accept:*/*\r\n"
                              "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                              "Connection:Keep-Alive\r\n";

// The range line is followed by an empty line that ends the header block.
std::string Expected(const std::string& host, const std::string& range) {
    return std::string(kHead) + "Host:" + host + "\r\n" + kTail + range + "\r\n";
}

const std::string kFromZero = Expected("mirror.example", "Range: bytes=0-99\r\n");
const std::string kClosed = Expected("mirror.example:8080", "Range: bytes=100-199\r\n");
const std::string kOpenEnd = Expected("mirror.example", "Range: bytes=100-\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestTextTest,
    testing::Values(RequestCase{"offset0", 80, 0, 99, kFromZero.c_str()},
                    RequestCase{"portAndRange", 8080, 100, 199, kClosed.c_str()},
                    RequestCase{"toEqualsFrom", 80, 100, 100, kOpenEnd.c_str()},
                    RequestCase{"toBelowFrom", 80, 100, 50, kOpenEnd.c_str()}),
    [](const testing::TestParamInfo<RequestCase>& param) { return param.param.name; });

// A 1001-character path does not fit the request buffer, so formatting must refuse it with -1.
TEST(RequestText, RefusesARequestBeyondTheBuffer) {
    CHttpSocket socket;
    const std::string path = "/" + std::string(1000, 'x');
    EXPECT_EQ(-1, socket.FormatRequestHeader("mirror.example", path.c_str(), 0, 10));
}

class AddressChoiceTest : public testing::Test {
protected:
    AddressChoiceTest() {
        // The resolver always fills in the same three addresses, counts each call, and returns -2
        // only for unknown.example.
        socket.SetResolver(
            [this](const std::string& host, int port, std::vector<sockaddr_in>& addresses) {
                ++resolutions;
                for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
                    addresses.push_back(Address(ip, port));
                }
                return host == "unknown.example" ? -2 : 0;
            });
        // A linear congruential step seeded at 7 makes every weighted pick repeat identically from
        // run to run.
        socket.SetRandomSource([this] { return random = random * 1664525u + 1013904223u; });
    }

    CHttpSocket socket;
    int resolutions = 0;
    uint32_t random = 7;
};

TEST_F(AddressChoiceTest, HandsOutAddressesInOrderThenByWeight) {
    std::vector<HttpAddressEntry*> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(socket.getaddrbyname("mirror.example", 80));
        ASSERT_NE(nullptr, first.back());
        EXPECT_EQ(HttpAddressEntry::kHandedOut, first.back()->weight);
    }
    EXPECT_EQ("10.0.0.1", Ip(first[0]));
    EXPECT_EQ("10.0.0.2", Ip(first[1]));
    EXPECT_EQ("10.0.0.3", Ip(first[2]));
    EXPECT_EQ(1, resolutions);

    first[0]->weight = 1000;
    first[1]->weight = HttpAddressEntry::kExcluded;
    first[2]->weight = 5;
    std::map<std::string, int> chosen;
    for (int i = 0; i < 400; ++i) {
        const HttpAddressEntry* entry = socket.getaddrbyname("mirror.example", 80);
        ASSERT_NE(nullptr, entry);
        ++chosen[Ip(entry)];
    }
    EXPECT_EQ(0, chosen["10.0.0.2"]) << "an address that answered 404 is never chosen again";
    EXPECT_GT(chosen["10.0.0.1"], chosen["10.0.0.3"] * 10);
    EXPECT_GT(chosen["10.0.0.3"], 0) << "slow addresses keep a chance";
}

// Once all three addresses are kExcluded, no address is left to hand out.
TEST_F(AddressChoiceTest, NoAddressLeftWhenAllAreExcluded) {
    for (int i = 0; i < 3; ++i) {
        socket.getaddrbyname("mirror.example", 80)->weight = HttpAddressEntry::kExcluded;
    }
    EXPECT_EQ(nullptr, socket.getaddrbyname("mirror.example", 80));
}

// Each host and port pair is resolved and cached separately, so two ports mean two resolver calls
// and each address keeps its own port.
TEST_F(AddressChoiceTest, OneHostOnTwoPortsKeepsBothPorts) {
    const HttpAddressEntry* a = socket.getaddrbyname("mirror.example", 8080);
    const HttpAddressEntry* b = socket.getaddrbyname("mirror.example", 9090);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(8080, ntohs(a->address.sin_port));
    EXPECT_EQ(9090, ntohs(b->address.sin_port));
    EXPECT_EQ(2, resolutions);
}

// Even though the resolver filled in addresses, a nonzero return must yield no address.
TEST_F(AddressChoiceTest, ResolverFailureGivesNoAddress) {
    EXPECT_EQ(nullptr, socket.getaddrbyname("unknown.example", 80));
}

} // namespace
