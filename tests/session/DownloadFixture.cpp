/*
 * Sets up one package download for the session tests and reaches its data file directly. The
 * constructor builds a generated package and describes it. It opens and pre-allocates the data
 * file, then registers it and a download record seeded from its piece map with the process-wide
 * managers. Last, it adds a downloading torrent to the given manager. StoredBytes and Corrupt
 * flush the write cache and then read or overwrite the file on disk, while Store writes pieces and
 * marks them in the record so the two agree.
 */
#include "DownloadFixture.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sessiontest {

using TZK::P2P::GP2PDownFileMng;
using TZK::P2P::GP2PFileMng;

DownloadFixture::DownloadFixture(TZK::CPEER::TzkTorrent_Manager& manager,
                                 const std::filesystem::path& folderIn, size_t size,
                                 uint32_t pieceSize, const std::vector<std::string>& urls,
                                 const TZK::CPEER::TzkFileId* pFileId)
    : folder(folderIn), package(storagetest::MakePackageFile(size, pieceSize, 7)) {
    // The override must land before the description copies the id below, so torrent, file and
    // record all carry the given id.
    if (pFileId != nullptr) {
        package.id = *pFileId;
    }
    std::filesystem::create_directories(folder);
    description.m_fileKey = package.id;
    description.m_nPieceCount = package.pieceCount;
    description.m_nPieceSize = package.pieceSize;
    description.m_nFileSize = package.Size();
    description.m_strFileName = "game.pkg";
    description.m_pieceDigests = package.hashes;

    file = GP2PFileMng::Instance()->CreateP2PFile();
    EXPECT_EQ(storagetest::Open(*file, package, FinalPath(), TZK::P2P::P2PFILE_MODE_NEW),
              TZK::P2P::P2PFILE_OK);
    storagetest::AllocateAll(*file);
    file->SetTargetName(description.m_strFileName);
    GP2PFileMng::Instance()->AddP2PFile(file);
    // The record starts from the piece map of the file just opened, so record and file begin in
    // agreement.
    record = GP2PDownFileMng::Instance()->CreateP2PDownFile(description, file->GetPieceMap());
    GP2PDownFileMng::Instance()->AddP2PDownFile(record);

    torrent = std::make_shared<TZK::CPEER::TzkTorrent>(description, std::string());
    torrent->SetFolder(folder.string());
    torrent->SetHttpUrlList(urls);
    torrent->GetStatus().SetState(TZK::CPEER::TORRENT_DOWNLOADING);
    manager.AddTorrent(torrent);
}

// Flushing first makes cached writes visible in the file; the piece is cut at index * pieceSize,
// e.g. the last piece of a 5 * 16384 + 1000 byte package starts at 81920 and is 1000 bytes long.
std::string DownloadFixture::StoredBytes(uint32_t index) const {
    file->WriteCacheData();
    return testsupport::ReadFile(std::filesystem::path(file->GetFilePath()))
        .substr(size_t(index) * package.pieceSize, Piece(index).size());
}

void DownloadFixture::Store(const std::string& which) {
    storagetest::StorePieces(*file, package, which);
    for (uint32_t i = 0; i < package.pieceCount; ++i) {
        // With an empty `which` every piece is marked, otherwise only positions holding '1';
        // pieces past the string's end stay unmarked, e.g. "011" marks pieces 1 and 2.
        if (which.empty() || (i < which.size() && which[i] == '1')) {
            record->SetPiece(i);
        }
    }
    file->WriteCacheData();
}

void DownloadFixture::Corrupt(uint32_t index) const {
    // Flushing before the overwrite keeps a pending cached write from landing over the garbage
    // later.
    file->WriteCacheData();
    std::fstream data(file->GetFilePath(), std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(std::streamoff(index) * package.pieceSize);
    const std::string garbage(Piece(index).size(), '\x55');
    data.write(garbage.data(), std::streamsize(garbage.size()));
}

} // namespace sessiontest
