/*
 * Hashes files of several sizes with FileHasher at 1, 2 and 5 threads and checks each file's
 * whole-file MD5 and per-piece SHA-1 list against digests computed directly from the same bytes. A
 * second test declares a size larger than the file on disk and expects Run to fail with a message
 * about it. Both tests read the results back from the PackFile entries handed to the hasher.
 */
#include "FileHasher.h"

#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quarrowpack::FileHasher;
using quarrowpack::PackFile;

TEST(FileHasher, MatchesSingleThreadedDigestsForAnyThreadCount) {
    testsupport::TempDir dir;
    const uint32_t pieceSize = 16384;
    std::vector<std::string> contents;
    // The sizes straddle piece boundaries: 1 byte gives one short piece, 16384 exactly one,
    // 3*16384 three full ones, 3*16384+1 adds a fourth piece of one byte, and 200*16384+77 gives
    // 201 pieces, enough to spread over several threads.
    for (const size_t size : {size_t{1}, size_t{pieceSize}, size_t{3} * pieceSize,
                              size_t{3} * pieceSize + 1, size_t{200} * pieceSize + 77}) {
        contents.push_back(testsupport::RandomBytes(size, static_cast<unsigned>(size)));
    }
    // Files are rewritten and fresh PackFile entries built for each thread count, so results from
    // one run cannot carry into the next.
    for (const unsigned threads : {1u, 2u, 5u}) {
        std::vector<PackFile> files;
        for (size_t i = 0; i < contents.size(); ++i) {
            const auto path = dir / ("f" + std::to_string(i));
            testsupport::WriteFile(path, contents[i]);
            files.push_back(PackFile{"f",
                                     path.string(),
                                     static_cast<int64_t>(contents[i].size()),
                                     pieceSize,
                                     std::string(),
                                     {}});
        }
        // The progress callback keeps only the last report, so equal done and total afterwards
        // show that the final report counted all the work.
        uint64_t lastDone = 0;
        uint64_t lastTotal = 0;
        std::string error;
        FileHasher hasher(files, threads);
        ASSERT_TRUE(hasher.Run(
            [&](uint64_t done, uint64_t total) {
                lastDone = done;
                lastTotal = total;
            },
            error))
            << error;
        EXPECT_EQ(lastTotal, lastDone);
        for (size_t i = 0; i < files.size(); ++i) {
            TZK::CORE::md5 md5;
            md5.Update(contents[i].data(), contents[i].size());
            EXPECT_EQ(md5.FinalHex(), files[i].md5);
            // ASSERT rather than EXPECT, so a short pieces list ends the test before pieces[p] is
            // read past its end.
            ASSERT_EQ(files[i].PieceCount(), files[i].pieces.size());
            for (uint32_t p = 0; p < files[i].PieceCount(); ++p) {
                // Piece p starts at p*pieceSize and is at most pieceSize long, so the last piece
                // is the remainder; with 3*16384+1 bytes, piece 3 is one byte.
                const std::string piece = contents[i].substr(size_t{p} * pieceSize, pieceSize);
                EXPECT_EQ(TZK::CORE::CSHA1::Hash(piece.data(), piece.size()), files[i].pieces[p])
                    << "file " << i << " piece " << p << " threads " << threads;
            }
        }
    }
}

TEST(FileHasher, ReportsAFileThatChangedSize) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "f", std::string(1000, 'x'));
    // The file holds 1000 bytes but the entry claims 2000 in 512-byte pieces, so hashing runs out
    // of data; Run must return false with "shorter" in the error, and a null progress callback is
    // accepted.
    std::vector<PackFile> files{PackFile{"f", (dir / "f").string(), 2000, 512, "", {}}};
    std::string error;
    EXPECT_FALSE(FileHasher(files, 2).Run(nullptr, error));
    EXPECT_NE(std::string::npos, error.find("shorter"));
}

} // namespace
