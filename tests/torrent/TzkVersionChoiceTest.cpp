#include "torrent/TzkVersionChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace TZK::CPEER;

namespace {

constexpr uint64_t kMB = 1024ull * 1024;
constexpr uint64_t kGB = 1024 * kMB;

struct Case {
    const char* name;
    TzkVersionFacts facts;
    uint64_t oldSize;
    uint64_t newSize;
    uint64_t downloaded;
    bool answerYes;
    // expected
    std::vector<TzkVersionPrompt> prompts;
    bool loadsLocal;
    bool bNewVersion;
    bool bInitFiles;
    const char* version;
};

TzkVersionFacts Facts(bool hasDir, const char* local, const char* server, bool known,
                      bool differs) {
    TzkVersionFacts facts;
    facts.bHasDownloadDir = hasDir;
    facts.strLocal = local;
    facts.strServer = server;
    facts.bLocalKnown = known;
    facts.bLocalDiffers = differs;
    return facts;
}

} // namespace

TEST(TzkVersionChoice, DecisionTable) {
    using P = TzkVersionPrompt;
    const std::vector<Case> cases = {
        {"no download folder", Facts(false, "1.0.2", "1.0.3", true, true), 0, 0, 0, false, {},
         false, false, true, "1.0.3"},
        {"first start", Facts(true, "", "1.0.3", false, false), 0, 0, 0, false, {}, false, false,
         true, "1.0.3"},
        {"local version gone from the server", Facts(true, "0.9", "1.0.3", false, true), 0, 0, 0,
         false, {P::Mismatch}, false, true, true, "1.0.3"},
        {"local version is the newest", Facts(true, "1.0.3", "1.0.3", true, false), 0, 0, 0,
         false, {}, true, false, false, "1.0.3"},
        {"grew by 2 GB with 500 MB downloaded, No", Facts(true, "1.0.2", "1.0.3", true, true),
         4 * kGB, 6 * kGB, 500 * kMB, false, {P::NewVersion}, true, false, false, "1.0.2"},
        {"grew by 2 GB with 500 MB downloaded, Yes", Facts(true, "1.0.2", "1.0.3", true, true),
         4 * kGB, 6 * kGB, 500 * kMB, true, {P::NewVersion}, true, true, true, "1.0.3"},
        {"grew by 2 GB with 3 GB downloaded", Facts(true, "1.0.2", "1.0.3", true, true), 4 * kGB,
         6 * kGB, 3 * kGB, true, {}, true, false, false, "1.0.2"},
        {"growth equal to what is downloaded", Facts(true, "1.0.2", "1.0.3", true, true), 4 * kGB,
         6 * kGB, 2 * kGB, true, {}, true, false, false, "1.0.2"},
        {"newer version is smaller", Facts(true, "1.0.2", "1.0.3", true, true), 6 * kGB, 4 * kGB,
         0, true, {}, true, false, false, "1.0.2"},
    };
    for (const Case& c : cases) {
        std::vector<TzkVersionPrompt> prompts;
        std::optional<std::string> loaded;
        TzkVersionActions actions;
        actions.loadLocalFiles = [&](const std::string& version) {
            loaded = version;
            return true;
        };
        actions.loadListSizes = [&](uint64_t& oldSize, uint64_t& newSize) {
            EXPECT_TRUE(loaded.has_value()) << c.name << ": sizes before the local files";
            oldSize = c.oldSize;
            newSize = c.newSize;
            return true;
        };
        actions.downloadedSize = [&] { return c.downloaded; };
        actions.ask = [&](TzkVersionPrompt prompt) {
            prompts.push_back(prompt);
            return c.answerYes;
        };
        TzkVersionDecision decision;
        ASSERT_TRUE(ChooseVersion(c.facts, actions, decision)) << c.name;
        EXPECT_EQ(prompts, c.prompts) << c.name;
        EXPECT_EQ(loaded.has_value(), c.loadsLocal) << c.name;
        if (loaded) {
            EXPECT_EQ(*loaded, c.facts.strLocal) << c.name;
        }
        EXPECT_EQ(decision.bNewVersion, c.bNewVersion) << c.name;
        EXPECT_EQ(decision.bInitFiles, c.bInitFiles) << c.name;
        EXPECT_EQ(decision.strVersion, c.version) << c.name;
    }
}

TEST(TzkVersionChoice, FailsWhenTheLocalFilesOrTheSizesCannotBeLoaded) {
    const TzkVersionFacts facts = Facts(true, "1.0.2", "1.0.3", true, true);
    bool asked = false;
    TzkVersionActions actions;
    actions.loadLocalFiles = [](const std::string&) { return false; };
    actions.loadListSizes = [](uint64_t&, uint64_t&) { return true; };
    actions.downloadedSize = [] { return uint64_t{0}; };
    actions.ask = [&](TzkVersionPrompt) { return asked = true; };
    TzkVersionDecision decision;
    EXPECT_FALSE(ChooseVersion(facts, actions, decision));

    actions.loadLocalFiles = [](const std::string&) { return true; };
    actions.loadListSizes = [](uint64_t&, uint64_t&) { return false; };
    EXPECT_FALSE(ChooseVersion(facts, actions, decision));
    EXPECT_FALSE(asked);
}
