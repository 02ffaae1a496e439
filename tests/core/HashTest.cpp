/*
 * Checks the SHA-1 and MD5 helpers against known digests. SHA-1 gives an upper-case text digest
 * and can be fed in pieces and reused after Final. MD5 gives lower-case hex and restarts after
 * FinalHex. MD5File hashes exactly the requested number of leading bytes of a file.
 */
#include "core/TzkDigest.h"
#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TZK::CORE;
using namespace testsupport;

TEST(Hash, Sha1KnownVectorsAsUpperCaseDigestRecords) {
    struct Case {
        std::string input;
        const char* text;
    };
    const Case cases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    };
    for (const auto& c : cases) {
        const TzkDigest digest = CSHA1::Hash(c.input.data(), c.input.size());
        EXPECT_STREQ(digest.GetText(), c.text) << c.input;
        EXPECT_EQ(digest.m_zero, 0);
    }
    // Fed in pieces, reused after Final.
    CSHA1 sha1;
    sha1.Update("ab", 2);
    sha1.Update("c", 1);
    EXPECT_STREQ(sha1.Final().GetText(), cases[1].text);
    sha1.Update("abc", 3);
    const TzkDigest again = sha1.Final();
    // A digest fed after Final equals a fresh one-shot hash, and one changed byte gives a
    // different digest.
    EXPECT_EQ(again, CSHA1::Hash("abc", 3));
    EXPECT_NE(again, CSHA1::Hash("abd", 3));
}

TEST(Hash, Md5KnownVectorsInLowerCase) {
    md5 digest;
    digest.Update("The quick brown fox jumps over the lazy dog", 43);
    EXPECT_EQ(digest.FinalHex(), "9e107d9d372bb6826bd81d3542a419d6");
    // A second FinalHex with no new input gives the digest of empty input, so FinalHex starts the
    // state over.
    EXPECT_EQ(digest.FinalHex(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Hash, Md5FileCoversExactlyTheRequestedPrefix) {
    TempDir dir;
    WriteFile(dir / "fox", "The quick brown fox jumps over the lazy dog");
    WriteFile(dir / "big", std::string(3000000, 'a'));
    char out[33];
    const std::string fox = (dir / "fox").string();

    // A length of 0, a length one past the 43-byte file, and a missing file all give null.
    EXPECT_EQ(MD5File(fox, 0, out), nullptr);
    EXPECT_EQ(MD5File(fox, 44, out), nullptr);
    EXPECT_EQ(MD5File((dir / "absent").string(), 1, out), nullptr);
    // On success, the caller's buffer is returned holding 32 hex digits and a terminator.
    ASSERT_EQ(MD5File(fox, 43, out), out);
    EXPECT_STREQ(out, "9e107d9d372bb6826bd81d3542a419d6");
    ASSERT_NE(MD5File(fox, 19, out), nullptr);
    EXPECT_STREQ(out, "a2004f37730b9445670a738fa0fc9ee5"); // "The quick brown fox"
    // Longer than one read block.
    ASSERT_NE(MD5File((dir / "big").string(), 3000000, out), nullptr);
    EXPECT_STREQ(out, "99ddc9a3a46ea62c95652bdf937a1fb8");
}
