/*
 * Round-trips the client configuration file through TzkClientConfig: creating it, reading it back,
 * changing the download folder, and the codes returned for absent or unparsable files.
 */
#include "config/TzkClientConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TZK::CPEER::TzkClientConfig;
using TZK::CPEER::TzkClientSettings;

TEST(ClientConfig, CreateReadAndStoreTheDownloadFolder) {
    testsupport::TempDir dir;
    const std::string path = (dir / "ClientConfig.xml").string();
    TzkClientSettings settings;
    settings.m_strServer = "http://cfg.example/Config002001.zip";
    ASSERT_TRUE(TzkClientConfig::Create(path, settings));
    // The created file must begin with the UTF-8 byte order mark, followed at once by the XML
    // declaration.
    EXPECT_EQ(0u, testsupport::ReadFile(path).find("\xEF\xBB\xBF<?xml version=\"1.0\" ?>"));

    TzkClientSettings read;
    ASSERT_EQ(TzkClientConfig::kOk, TzkClientConfig::Read(path, read));
    EXPECT_EQ(settings.m_strServer, read.m_strServer);
    // These are the values Read reports for fields the test never set.
    EXPECT_EQ("0", read.m_strClientIP);
    EXPECT_EQ(0, read.m_nClientPort);
    EXPECT_EQ("", read.m_strDownloadDir);

    ASSERT_EQ(TzkClientConfig::kOk,
              TzkClientConfig::SetDownloadDir(path, "/home/player/Spiele/über"));
    ASSERT_EQ(TzkClientConfig::kOk, TzkClientConfig::Read(path, read));
    EXPECT_EQ("/home/player/Spiele/über", read.m_strDownloadDir);
    EXPECT_EQ(settings.m_strServer, read.m_strServer);
    EXPECT_EQ(0u, testsupport::ReadFile(path).find("\xEF\xBB\xBF")) << "byte order mark kept";
}

TEST(ClientConfig, MissingAndBrokenFilesAreTold) {
    testsupport::TempDir dir;
    TzkClientSettings read;
    EXPECT_EQ(TzkClientConfig::kMissing, TzkClientConfig::Read((dir / "none.xml").string(), read));
    EXPECT_EQ(TzkClientConfig::kMissing,
              TzkClientConfig::SetDownloadDir((dir / "none.xml").string(), "/x"));
    testsupport::WriteFile(dir / "broken.xml", "<Config><list name='Server'");
    EXPECT_EQ(TzkClientConfig::kLoadFailed,
              TzkClientConfig::Read((dir / "broken.xml").string(), read));
    EXPECT_EQ(TzkClientConfig::kLoadFailed,
              TzkClientConfig::SetDownloadDir((dir / "broken.xml").string(), "/x"));
    // A failed SetDownloadDir leaves the broken file exactly as it was.
    EXPECT_EQ("<Config><list name='Server'", testsupport::ReadFile(dir / "broken.xml"));
}

} // namespace
