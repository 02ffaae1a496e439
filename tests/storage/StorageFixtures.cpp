/*
 * Builds test packages from seeded random bytes, each with its MD5 id and per-piece SHA-1 hashes.
 * Also opens and fills GP2PFile objects from them, and converts piece maps and records to and from
 * text.
 */
#include "StorageFixtures.h"

#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace storagetest {

using TZK::P2P::GP2PFile;

std::string PackageFile::Piece(uint32_t index) const {
    // substr clips at the end, so with 10300 bytes in 1000-byte pieces, piece 10 is 300 bytes
    // long.
    return content.substr(size_t(index) * pieceSize, pieceSize);
}

PackageFile MakePackageFile(size_t size, uint32_t pieceSize, unsigned seed) {
    PackageFile package;
    package.content = testsupport::RandomBytes(size, seed);
    package.pieceSize = pieceSize;
    package.pieceCount = uint32_t((size + pieceSize - 1) / pieceSize);
    TZK::CORE::md5 digest;
    digest.Update(package.content.data(), package.content.size());
    package.id.Set(digest.FinalHex().c_str());
    for (uint32_t i = 0; i < package.pieceCount; ++i) {
        const std::string piece = package.Piece(i);
        package.hashes.push_back(TZK::CORE::CSHA1::Hash(piece.data(), piece.size()));
    }
    return package;
}

int32_t Open(GP2PFile& file, const PackageFile& package, const std::filesystem::path& path,
             int32_t mode) {
    return file.NewFile(path.string(), package.id, package.Size(), package.pieceCount,
                        package.pieceSize, package.hashes, mode);
}

void StorePieces(GP2PFile& file, const PackageFile& package, const std::string& which) {
    for (uint32_t i = 0; i < package.pieceCount; ++i) {
        // Only a '1' stores a piece. Other characters, and positions past the end of a non-empty
        // string, leave the piece out.
        if (which.empty() || (i < which.size() && which[i] == '1')) {
            const std::string piece = package.Piece(i);
            // ASSERT_EQ returns from StorePieces at the first piece not stored, skipping the rest.
            ASSERT_EQ(file.StorePiece(i, piece.data(), uint32_t(piece.size())),
                      TZK::P2P::GP2PStoreResult::Stored)
                << "piece " << i;
        }
    }
}

int AllocateAll(GP2PFile& file) {
    int calls = 0;
    // The 1000-call cap keeps an allocation that never completes from hanging the test.
    while (file.GetCreateStatus() == TZK::P2P::P2PFILE_CREATE_ALLOCATING && calls < 1000) {
        EXPECT_EQ(file.AllocationSpace(nullptr), 1);
        ++calls;
    }
    return calls;
}

std::vector<uint8_t> Map(const std::string& text) {
    std::vector<uint8_t> map;
    for (const char c : text) {
        // Any character but '1' becomes 0, the byte a missing piece is recorded as.
        map.push_back(c == '1' ? '1' : 0);
    }
    return map;
}

std::string MapText(const std::vector<uint8_t>& map) {
    std::string text;
    for (const uint8_t c : map) {
        text += c == '1' ? '1' : '.';
    }
    return text;
}

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    // Non-hex characters were dropped above, so "0a 0b" gives {0x0a, 0x0b}. A final odd digit is
    // ignored.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const uint8_t b : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = testsupport::ReadFile(path);
    return {text.begin(), text.end()};
}

TZK::CORE::TzkDigest PeerId(uint8_t first, uint8_t second) {
    // Bytes after the first two are zero-initialised.
    uint8_t bytes[TZK::CORE::TzkDigest::kBytes] = {first, second};
    return TZK::CORE::TzkDigest(bytes);
}

} // namespace storagetest
