// The parts both sides of the page helper's socket share: the message frames, who a page is
// (its origin), which local pages a page may ask for, and the names of the external object.

#include "ui/browser/ExternalNames.h"
#include "ui/browser/LocalPages.h"
#include "ui/browser/WebOrigin.h"
#include "ui/browser/WebPipe.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace BrimbleUI::web;
namespace fs = std::filesystem;

TEST(WebPipe, MessagesSurviveAnyCutOfTheStream) {
    const std::vector<WebMessage> sent = {
        {Kind::Call,
         {"7", "file://", "file:///p/a.html", "Echo", "string", std::string("a\0b", 3)}},
        {Kind::Ready, {}},
        {Kind::Reply, {"7", "value", "string", std::string(70000, 'x')}},
        {Kind::Names, {""}}};
    std::string stream;
    for (const WebMessage& message : sent) {
        stream += EncodeFrame(message);
    }
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        FrameReader reader;
        std::vector<WebMessage> taken;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            WebMessage message;
            while (reader.Next(message) == FrameReader::Result::Message) {
                taken.push_back(message);
            }
        }
        ASSERT_EQ(taken.size(), sent.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(taken[i].kind, sent[i].kind);
            EXPECT_EQ(taken[i].fields, sent[i].fields);
        }
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(WebPipe, BrokenFramesEndTheStream) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty frame", std::string("\0\0\0\0", 4)},
        {"frame beyond the limit", std::string("\x01\x00\x10\x00", 4) + "x"},
        {"field longer than its frame", std::string("\x06\0\0\0\x40\x09\0\0\0z", 10)},
        {"field length cut", std::string("\x03\0\0\0\x40\x01\0", 7)},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        reader.Feed(c.bytes.data(), c.bytes.size());
        WebMessage message;
        EXPECT_EQ(reader.Next(message), FrameReader::Result::Malformed) << c.what;
        // Nothing after a broken frame is believed, however good it looks.
        const std::string good = EncodeFrame({Kind::Ready, {}});
        reader.Feed(good.data(), good.size());
        EXPECT_EQ(reader.Next(message), FrameReader::Result::Malformed) << c.what;
    }
    EXPECT_TRUE(EncodeFrame({Kind::RunScript, {std::string(kMaxFrame, 'x')}}).empty());
}

TEST(WebOrigin, PagesAreKnownByTheirOrigin) {
    const struct {
        const char* address;
        const char* origin;
    } cases[] = {
        {"http://127.0.0.1:8080/a/b.html?q#f", "http://127.0.0.1:8080"},
        {"HTTP://Example.COM/", "http://example.com"},
        {"http://example.com:80/x", "http://example.com"},
        {"https://example.com:443", "https://example.com"},
        {"https://example.com:8443/", "https://example.com:8443"},
        {"http://user:secret@127.0.0.1:9/", "http://127.0.0.1:9"},
        {"http://evil.example@127.0.0.1/", "http://127.0.0.1"},
        {"http://[::1]:81/", "http://[::1]:81"},
        {"http://127.0.0.1\\@evil/", "http://127.0.0.1"},
        {"file:///home/a/page.html", "file://"},
        {"FILE://localhost/x", "file://"},
        // Never an origin that could be listed.
        {"about:blank", ""},
        {"data:text/html,x", ""},
        {"javascript:alert(1)", ""},
        {"http:/nohost", ""},
        {"http://", ""},
        {"http://host:99999/", ""},
        {"http://host:12a/", ""},
        {"http://host:/", ""},
        {"http://ho%73t/", ""},
        {"http://[::1/", ""},
        {"noscheme", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OriginOf(c.address), c.origin) << c.address;
    }
}

TEST(WebOrigin, TheListHoldsOriginsOnly) {
    OriginList list;
    EXPECT_TRUE(list.Add("http://127.0.0.1:8080/some/path"));
    EXPECT_TRUE(list.Add("HTTP://127.0.0.1:8080"));
    EXPECT_FALSE(list.Add("about:blank"));
    EXPECT_FALSE(list.Add(""));
    EXPECT_EQ(list.Origins(), std::vector<std::string>{"http://127.0.0.1:8080"});
    EXPECT_TRUE(list.Contains("http://127.0.0.1:8080"));
    EXPECT_FALSE(list.Contains("http://127.0.0.1:8081"));
    EXPECT_FALSE(list.Contains(""));
}

TEST(LocalPages, FileAddressesAndPaths) {
    EXPECT_EQ(FilePathOf("file:///a%20b/c.html?x=1#top"), "/a b/c.html");
    EXPECT_EQ(FilePathOf("file://localhost/a"), "/a");
    EXPECT_EQ(FilePathOf("file://otherhost/a"), std::nullopt);
    EXPECT_EQ(FilePathOf("file:///a%00b"), std::nullopt);
    EXPECT_EQ(FilePathOf("file:///a%2"), std::nullopt);
    EXPECT_EQ(FilePathOf("http://x/a"), std::nullopt);
    const std::string path = "/tmp/a b/%/#?/\xE4\xB8\xAD.html";
    EXPECT_EQ(FileAddressOf(path), "file:///tmp/a%20b/%25/%23%3F/%E4%B8%AD.html");
    EXPECT_EQ(FilePathOf(FileAddressOf(path)), path);
}

class LocalPageRequests : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(pages / "sub");
        testsupport::WriteFile(pages / "index.html", "x");
        testsupport::WriteFile(pages / "sub" / "page.html", "x");
        testsupport::WriteFile(outside / "secret.html", "x");
        fs::create_symlink(outside / "secret.html", pages / "link.html");
        fs::create_symlink(outside.path(), pages / "away");
    }

    std::string Real(const fs::path& path) const { return fs::canonical(path).string(); }

    testsupport::TempDir pages{"brimble-pages"};
    testsupport::TempDir outside{"brimble-outside"};
};

TEST_F(LocalPageRequests, OnlyPlainNamesInsideTheFolderAreShown) {
    const std::string folder = pages.path().string();
    EXPECT_EQ(LocalPagePath(folder, {"index.html"}), Real(pages / "index.html"));
    EXPECT_EQ(LocalPagePath(folder, {"sub", "", "page.html", ""}), Real(pages / "sub/page.html"));
    EXPECT_EQ(LocalPagePath(folder, {"sub/page.html"}), Real(pages / "sub/page.html"));
    const std::vector<std::vector<std::string>> refused = {
        {"..", "secret.html"},
        {"sub", "..", "..", "secret.html"},
        {"sub/../index.html"},
        {"/etc/passwd"},
        {outside.path().string() + "/secret.html"},
        {"%2e%2e", "secret.html"},
        {"sub%2fpage.html"},
        {"sub\\page.html"},
        {".", "index.html"},
        {"sub//page.html"},
        {"sub/"},
        {"index.html\n"},
        {"link.html"},
        {"away", "secret.html"},
        {"sub"},
        {"missing.html"},
        {},
        {"", ""},
    };
    for (const auto& parts : refused) {
        std::string shown;
        for (const std::string& part : parts) {
            shown += "[" + part + "]";
        }
        EXPECT_EQ(LocalPagePath(folder, parts), std::nullopt) << shown;
    }
    EXPECT_EQ(LocalPagePath("", {"index.html"}), std::nullopt);
}

TEST_F(LocalPageRequests, InsideFolderFollowsLinks) {
    const std::string folder = pages.path().string();
    EXPECT_TRUE(InsideFolder((pages / "sub/page.html").string(), folder));
    EXPECT_FALSE(InsideFolder((pages / "link.html").string(), folder));
    EXPECT_FALSE(InsideFolder((pages / "sub/../../x").string(), folder));
    EXPECT_FALSE(InsideFolder(folder, folder));
    // A sibling folder whose name starts like the folder's is not inside it.
    fs::create_directories(folder + "-2");
    testsupport::WriteFile(folder + "-2/page.html", "x");
    EXPECT_FALSE(InsideFolder(folder + "-2/page.html", folder));
    fs::remove_all(folder + "-2");
}

TEST(ExternalNames, FixedNamesKeepTheirIdentifiers) {
    const std::vector<std::pair<const char*, int>> fixed = {
        {"IsBrimbleWebBrowser", 1}, {"CallFrameMyId", 2},   {"CallClientKernel", 3},
        {"CallClientCustom", 4},    {"CallJSFunction", 5},  {"CallClientHookAllMsg", 6},
        {"QuestDebugConsole", 7},   {"CallFrame", 8},       {"CallFlash", 9},
        {"JsCallExternJs", 10},     {"FetchServerInfo", 12}};
    ExternalNames names;
    for (const auto& [name, id] : fixed) {
        EXPECT_EQ(names.IdOf(name), id) << name;
    }
    EXPECT_EQ(names.IdOf("isbrimblewebbrowser"), kUnknownName);
    EXPECT_EQ(names.IdOf("Nothing"), kUnknownName);
}

TEST(ExternalNames, RegisteredNames) {
    ExternalNames names;
    EXPECT_TRUE(names.Register("GetInfo", 100));
    EXPECT_TRUE(names.Register("$set_2", 11));
    EXPECT_EQ(names.IdOf("GetInfo"), 100);
    EXPECT_EQ(names.IdOf("$set_2"), 11);
    // Registering again moves the name to the new identifier.
    EXPECT_TRUE(names.Register("GetInfo", 101));
    EXPECT_EQ(names.IdOf("GetInfo"), 101);
    const struct {
        std::string name;
        int id;
    } refused[] = {
        {"CallFrame", 200}, // a fixed name
        {"Other", 12},      // a fixed identifier
        {"Other", 101},     // another name's identifier
        {"Other", 0},       // below 1
        {"", 300},          // empty
        {"2go", 300},       // not a name
        {"a.b", 300},       // not a name
        {std::string(kMaxNameLength + 1, 'a'), 300},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(names.Register(r.name, r.id)) << r.name << " " << r.id;
    }
    EXPECT_EQ(names.Registered().size(), 2u);
}

} // namespace
