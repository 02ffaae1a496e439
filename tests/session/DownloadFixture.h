#pragma once

#include "StorageFixtures.h"

#include "config/TzkFileDescription.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkTorrent.h"
#include "torrent/TzkTorrent_Manager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

// One package file being downloaded, as the manager sets it up: its torrent in the manager's
// table, its data file (pre-allocated, named P.zk) and its download record in the process-wide
// registries, nothing stored yet. The file id is the content's MD5 unless another is given.
struct DownloadFixture {
    DownloadFixture(TZK::CPEER::TzkTorrent_Manager& manager, const std::filesystem::path& folder,
                    size_t size, uint32_t pieceSize, const std::vector<std::string>& urls = {},
                    const TZK::CPEER::TzkFileId* pFileId = nullptr);

    std::filesystem::path FinalPath() const { return folder / description.m_strFileName; }
    std::filesystem::path DataPath() const { return folder / (description.m_strFileName + ".zk"); }
    std::string Piece(uint32_t index) const { return package.Piece(index); }
    // The bytes the data file holds at a piece's place, after the write cache was flushed.
    std::string StoredBytes(uint32_t index) const;
    // Stores pieces straight into the file and the record ('1' in `which`; all when empty).
    void Store(const std::string& which = std::string());
    // Overwrites a piece's bytes in the data file behind the store's back.
    void Corrupt(uint32_t index) const;

    std::filesystem::path folder;
    storagetest::PackageFile package;
    TZK::CPEER::TzkFileDescription description;
    std::shared_ptr<TZK::CPEER::TzkTorrent> torrent;
    TZK::P2P::GP2PFileMng::FilePtr file;
    TZK::P2P::GP2PDownFileMng::DownFilePtr record;
};

} // namespace sessiontest
