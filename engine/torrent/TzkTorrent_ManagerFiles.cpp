// The torrent manager's side of the download files: the torrents of a file list, the opening or
// creation of each data file with its download record, the file-creation queue, and the start
// step that moves the files to a changed download folder.
#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkLoadConfig.h"
#include "config/TzkLoadTorrent.h"
#include "core/TzkDisk.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "storage/GP2PSideFile.h"
#include "torrent/TzkTorrentSettings.h"

#include <algorithm>
#include <filesystem>

namespace TZK {
namespace CPEER {

namespace fs = std::filesystem;
using TZK::CORE::WriteLog;
using TZK::P2P::GP2PFile;

namespace {

// Log name shared by CreateDownFile, OpenFile and FailOpen, so every failure to open a file is
// logged under one name.
constexpr const char* kCreateDownFileName = "TZK::CPEER::TzkTorrent_Manager::CreateDownFile";

// Each call reads the process-wide configuration instance; nothing is cached in this file.
TzkLoadConfig* Config() { return TzkLoadConfig::Instance(); }

// Clamps signed configuration values for the unsigned limits of files and download records: -5 and
// 0 both give 0, while 7 gives 7.
uint32_t AtLeastZero(int32_t nValue) { return nValue > 0 ? static_cast<uint32_t>(nValue) : 0; }

// The opened file is the torrent's: a side file of another file, or of the same file cut into
// other pieces, is not.
bool IsSameFile(const GP2PFile& file, const TzkFileDescription& description) {
    // All three must match. For example, a side file with the right id but a piece size of 256
    // KiB, where the list says 512 KiB, counts as another file, and OpenFile makes the file anew.
    return file.GetFileId() == description.m_fileKey &&
           file.GetPieceSize() == description.m_nPieceSize &&
           file.GetFileSize() == description.m_nFileSize;
}

} // namespace

// Returns false at once when the version's list cannot be loaded, and table and registries are
// then left as they were. Past that point the old torrents are gone whatever happens. From then
// on, false only reports that some list entries could not be read; the readable entries still got
// their torrents.
bool TzkTorrent_Manager::InitTorrentFile(bool bReset, const std::string& strVersion) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::InitTorrentFile";
    TzkLoadConfig* pConfig = Config();
    if (!pConfig->LoadTorrent(strVersion, nullptr, nullptr)) {
        WriteLog("%s ,load torrent version is error , versinId : %s", kName, strVersion.c_str());
        return false;
    }
    // Errors of removing the folder go into error and are not checked, so a missing or locked
    // folder does not stop the load.
    std::error_code error;
    fs::remove_all(TzkLoadConfig::GetDownLoadTorrentDir(), error);

    // A negative total from the configuration counts as 0: -1 resets the totals to 0 bytes.
    ResetTotals(static_cast<uint64_t>(std::max<int64_t>(pConfig->m_nTotalSize, 0)));
    {
        // Queue and table are cleared under the one table lock, so no run step sees a queue entry
        // of a cleared table.
        std::lock_guard<std::mutex> guard(m_tableLock);
        m_createQueue.clear();
        m_torrents.clear();
    }
    // The file and download registries are emptied after the table, so nothing registered for the
    // previous list outlives its torrents.
    FileMng()->ClearP2PFiles();
    DownFileMng()->ClearP2PDownFiles();

    const std::string strFolder = GetDownloadDir();
    // The folder is checked once for the whole list; without an existing folder, bReset deletes
    // nothing.
    const bool bHasFolder = !strFolder.empty() && fs::is_directory(strFolder, error);
    std::string strFailed;
    // An entry that fails to load is noted and skipped, so the other entries still get their
    // torrents.
    for (const TzkTorrentFileEntry& entry : pConfig->m_vecTorrentFile) {
        TzkLoadTorrent loader;
        int nError = 100;
        if (!loader.Load(nError, entry.m_strPath, nullptr, nullptr)) {
            WriteLog("%s error=load file failed,filePath=%s", kName, entry.m_strPath.c_str());
            strFailed += entry.m_strPath + ";";
            continue;
        }
        const TzkFileDescription& file = loader.GetFileDescription();
        if (bReset && bHasFolder) {
            // Deletion runs before LoadTorrent, so LoadTorrent then looks at a folder without this
            // file's data and side files.
            DeleteFiles(TzkLocalFile::JoinFolder(strFolder, entry.m_strRelativeDir),
                        file.m_strFileName);
        }
        // Only a torrent that LoadTorrent made or found is announced to the peer network; an
        // unusable record is not.
        if (LoadTorrent(file, entry.m_strRelativeDir) && m_pNetwork != nullptr) {
            m_pNetwork->RegisterFile(file);
        }
    }
    if (!strFailed.empty()) {
        WriteLog("%s , Init Torrent Url is error : %s", kName, strFailed.c_str());
        return false;
    }
    return true;
}

// The fresh torrent goes into the table before CreateDownFile, which refuses any torrent the table
// does not hold. A file kind of none leaves the torrent in the table, in its initial state and
// without a file.
TzkTorrentMngBase::TorrentPtr TzkTorrent_Manager::LoadTorrent(const TzkFileDescription& file,
                                                              const std::string& strRelativeDir) {
    if (file.m_fileKey.IsEmpty() || !TzkLoadTorrent::IsPlainFileName(file.m_strFileName)) {
        WriteLog("%s error=%s,filename=%s", "TZK::CPEER::TzkTorrent_Manager::LoadTorrent",
                 "invalid file record", file.m_strFileName.c_str());
        return nullptr;
    }
    // A file id already in the table returns that torrent untouched, so a list that names one file
    // twice gives one torrent.
    const std::string strFileId = file.m_fileKey.GetText();
    if (TorrentPtr pExisting = FindTorrent(strFileId)) {
        return pExisting;
    }
    auto pTorrent = std::make_shared<TzkTorrent>(file, strRelativeDir);
    SetupTorrent(pTorrent);
    PlaceTorrent(pTorrent, GetDownloadDir());
    AddTorrent(pTorrent);
    switch (pTorrent->GetFileKind()) {
    case FILE_KIND_NONE:
        break;
    case FILE_KIND_NEW:
        Enqueue(pTorrent);
        break;
    default:
        // A damaged file comes back as a new torrent whose file is not on disk.
        if (CreateDownFile(pTorrent) && FindTorrent(strFileId) == pTorrent) {
            // AddBytesOnDisk takes the full file size, for example 10 MiB for a half-downloaded 10
            // MiB file, not the bytes downloaded so far.
            AddBytesOnDisk(static_cast<uint64_t>(file.m_nFileSize));
        }
        break;
    }
    // Returns what the table holds now rather than pTorrent, so the caller gets the replacement
    // when RepeatDown swapped it.
    return FindTorrent(strFileId);
}

// Used both for a new torrent and when Relocate moves one. The folder is created before the file
// is looked for, and an empty joined path creates nothing.
void TzkTorrent_Manager::PlaceTorrent(const TorrentPtr& pTorrent, const std::string& strFolder) {
    const std::string strTorrentFolder =
        TzkLocalFile::JoinFolder(strFolder, pTorrent->GetRelativeDir());
    if (!strTorrentFolder.empty()) {
        TZK::CORE::CreateDirectoryBoost(strTorrentFolder);
    }
    pTorrent->SetFolder(strTorrentFolder);
    const TzkFileKind nKind =
        TzkLocalFile::Find(pTorrent->GetFinalPath(), Config()->m_bInitTorrent);
    pTorrent->SetFileKind(nKind);
    // New files wait in the queue for the run step, and every other found kind waits to be opened.
    // A kind of none leaves the state as it was.
    if (nKind == FILE_KIND_NEW) {
        pTorrent->GetStatus().SetState(TORRENT_FILE_QUEUED);
    } else if (nKind != FILE_KIND_NONE) {
        pTorrent->GetStatus().SetState(TORRENT_WAIT_LOAD);
    }
}

// Replaces a torrent with the same file id but leaves the create queue untouched.
void TzkTorrent_Manager::AddTorrent(const TorrentPtr& pTorrent) {
    std::lock_guard<std::mutex> guard(m_tableLock);
    m_torrents[pTorrent->GetFileId()] = pTorrent;
}

void TzkTorrent_Manager::Enqueue(const TorrentPtr& pTorrent) {
    std::lock_guard<std::mutex> guard(m_tableLock);
    // Duplicates are found by pointer in a linear scan, so the same torrent object is queued at
    // most once.
    if (std::find(m_createQueue.begin(), m_createQueue.end(), pTorrent) == m_createQueue.end()) {
        m_createQueue.push_back(pTorrent);
    }
}

TzkTorrentMngBase::TorrentPtr TzkTorrent_Manager::TakeQueued() {
    std::lock_guard<std::mutex> guard(m_tableLock);
    if (m_createQueue.empty()) {
        return nullptr;
    }
    // Taken from the front, so files are created in the order they were queued.
    TorrentPtr pTorrent = m_createQueue.front();
    m_createQueue.pop_front();
    return pTorrent;
}

size_t TzkTorrent_Manager::GetCreateQueueSize() const {
    std::lock_guard<std::mutex> guard(m_tableLock);
    return m_createQueue.size();
}

// Called at once from LoadTorrent and RepeatDown, and later from the run step for queued torrents.
// Exceptions from OpenFile, including a missing download record, end here and never reach the
// caller.
bool TzkTorrent_Manager::CreateDownFile(const TorrentPtr& pTorrent) {
    // A torrent deleted since it was queued has nothing left to create.
    if (!pTorrent || FindTorrent(pTorrent->GetFileId()) != pTorrent) {
        return false;
    }
    try {
        return OpenFile(pTorrent);
    } catch (const std::exception& e) {
        WriteLog("%s error=%s,filename=%s", kCreateDownFileName, e.what(),
                 pTorrent->GetFinalPath().c_str());
        TzkTorrent_Status& status = pTorrent->GetStatus();
        status.SetErrorText(e.what());
        const TzkFileKind nKind = pTorrent->GetFileKind();
        // The NEW and ALLOCATING kinds fail as creation; DOWNLOADING and FINISHED fail as loading.
        // For example, a throw while opening a finished file gives TORRENT_LOAD_FAILED, with the
        // exception text as the error text.
        status.SetState(nKind == FILE_KIND_DOWNLOADING || nKind == FILE_KIND_FINISHED
                            ? TORRENT_LOAD_FAILED
                            : TORRENT_CREATE_FAILED);
        return false;
    }
}

// Opens the data file according to its kind and rejects a side file of another file. It then
// registers the file and a download record for it, replacing any with the same key, and sets the
// final state. Returns false on failure, or RepeatDown's result for a damaged file.
bool TzkTorrent_Manager::OpenFile(const TorrentPtr& pTorrent) {
    const TzkFileDescription& file = pTorrent->GetFileDescription();
    const TzkFileKind nKind = pTorrent->GetFileKind();
    if (nKind == FILE_KIND_NONE) {
        return false;
    }
    const std::string strPath = pTorrent->GetFinalPath();
    TzkTorrent_Status& status = pTorrent->GetStatus();
    TzkLoadConfig* pConfig = Config();
    // Each file object gets the configured piece cache size; a negative size gives 0.
    const auto newFile = [this, pConfig] {
        TZK::P2P::GP2PFileMng::FilePtr pFile = FileMng()->CreateP2PFile();
        pFile->SetCacheCapacity(AtLeastZero(pConfig->m_nPieceCacheMaxSize));
        return pFile;
    };

    // The state passes through loading, and creating for new files, before SetTorrentStatus or a
    // failure state ends it.
    status.SetState(TORRENT_LOADING);
    TZK::P2P::GP2PFileMng::FilePtr pFile = newFile();
    int32_t nResult = TZK::P2P::P2PFILE_OK;
    switch (nKind) {
    case FILE_KIND_NEW:
    case FILE_KIND_ALLOCATING:
        status.SetState(TORRENT_FILE_CREATING);
        // NEW starts an empty file; ALLOCATING continues one whose creation did not finish, with
        // the same parameters.
        nResult = pFile->NewFile(strPath, file.m_fileKey, file.m_nFileSize, file.m_nPieceCount,
                                 file.m_nPieceSize, file.m_pieceDigests,
                                 nKind == FILE_KIND_NEW ? TZK::P2P::P2PFILE_MODE_NEW
                                                        : TZK::P2P::P2PFILE_MODE_CONTINUE);
        break;
    case FILE_KIND_DOWNLOADING: {
        // An unfinished download is opened from its data path with its side file. When that side
        // file is missing, a fresh object rebuilds the file from the list's description in
        // lost-info mode instead of failing.
        const std::string strDataPath = TzkLocalFile::DataPath(strPath);
        nResult = pFile->NewFile(file.m_pieceDigests, strDataPath, file.m_nPieceCount);
        if (nResult == TZK::P2P::P2PFILE_INFO_MISSING) {
            pFile = newFile();
            nResult = pFile->NewFile(strDataPath, file.m_fileKey, file.m_nFileSize,
                                     file.m_nPieceCount, file.m_nPieceSize, file.m_pieceDigests,
                                     TZK::P2P::P2PFILE_MODE_LOST_INFO);
        }
        break;
    }
    case FILE_KIND_FINISHED:
        nResult = pFile->NewFile(strPath, file.m_fileKey, file.m_nFileSize, file.m_nPieceCount,
                                 file.m_nPieceSize, file.m_pieceDigests,
                                 TZK::P2P::P2PFILE_MODE_FINISHED);
        break;
    default:
        return false;
    }

    bool bDamaged = false;
    // Damage means either a side file that cannot be read or one that describes another file. Both
    // are recovered by downloading anew instead of failing the torrent.
    if (nResult == TZK::P2P::P2PFILE_INFO_BAD) {
        WriteLog("%s, (CreateFile)read file is failed,filename=%s", kCreateDownFileName,
                 strPath.c_str());
        bDamaged = true;
    } else if (nResult == TZK::P2P::P2PFILE_OK && !IsSameFile(*pFile, file)) {
        WriteLog("%s, (CreateFileFinished)read file is failed,filename=%s,fileid(Info)=%s,"
                 "fileid=%s",
                 kCreateDownFileName, strPath.c_str(), pFile->GetFileId().GetText(),
                 file.m_fileKey.GetText());
        bDamaged = true;
    }
    if (bDamaged) {
        // This reference to the file object is dropped before RepeatDown deletes the files.
        pFile.reset();
        return RepeatDown(pTorrent);
    }
    // Any other result leaves a failure state, chosen by FailOpen from the kind and the result.
    if (nResult != TZK::P2P::P2PFILE_OK) {
        FailOpen(pTorrent, nKind, nResult);
        return false;
    }

    const bool bFinished = nKind == FILE_KIND_FINISHED;
    if (bFinished) {
        pTorrent->SetFinished(true);
        DownFinishTorrentIncrement();
    }
    // Byte counts kept by the side file are added to the torrent and to the manager totals, so a
    // resumed download keeps its peer and HTTP figures.
    const uint64_t nPeerBytes = pFile->GetPeerBytes();
    const uint64_t nHttpBytes = pFile->GetHttpBytes();
    status.SetAllocatedLength(pFile->GetAllocatedLength());
    status.AddDownloadBytes(nPeerBytes, nHttpBytes);
    AddLoadedBytes(nPeerBytes, nHttpBytes);
    if (bFinished) {
        // No side file says where a finished file came from; its bytes are downloaded all the
        // same.
        AddDownloadedTotalSize(file.m_nFileSize);
    }
    AddUploadedBytes(pFile->GetUploadBytes());

    pFile->SetTargetName(file.m_strFileName);
    pFile->SetMd5Check(pConfig->m_bDownMd5Check);
    // Remove comes before add, so a file reopened after Relocate or RepeatDown replaces the
    // earlier registry entry for its key.
    FileMng()->RemoveP2PFile(file.m_fileKey);
    FileMng()->AddP2PFile(pFile);

    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile =
        DownFileMng()->CreateP2PDownFile(file, pFile->GetPieceMap());
    if (!pDownFile) {
        WriteLog("%s downFileInfo is null,filename=%s", kCreateDownFileName, strPath.c_str());
        throw TZK::P2P::create_p2p_down_file_error();
    }
    // Every limit goes through AtLeastZero, so a negative configured count or time becomes 0.
    pDownFile->SetLimits(AtLeastZero(pConfig->m_nMaxSavePeerNum),
                         AtLeastZero(pConfig->m_nMaxReqPieceNumForSinPeerP2P),
                         AtLeastZero(pConfig->m_nMaxReqPieceNumForSinPeerHTTP),
                         AtLeastZero(pConfig->m_nReqPieceTimeout),
                         AtLeastZero(pConfig->m_nClearReqPieceTime));
    // In-order HTTP fetching is set only for the HTTP-only mixed-download mode.
    pDownFile->SetHttpInOrder(pConfig->m_nP2pHttpMixedDownMode == DOWN_MODE_HTTP_ONLY);
    if (bFinished) {
        pDownFile->SetCheckStatus(2);
        pDownFile->SetCompleteFlag(2);
    }
    DownFileMng()->DelP2PDOWFile(file.m_fileKey);
    DownFileMng()->AddP2PDownFile(pDownFile);
    // Ends the state: verified for a finished file and waiting to start otherwise, unless a
    // failure state was already set.
    SetTorrentStatus(pTorrent);
    return true;
}

// Chooses state and text from the kind, then lets two results override the state. For example,
// DOWNLOADING with P2PFILE_NO_SPACE ends in TORRENT_NO_DISK_SPACE with the text "[New File-ZK]load
// file failed". ALLOCATING with any other result ends in TORRENT_CREATE_FAILED with the default
// text.
void TzkTorrent_Manager::FailOpen(const TorrentPtr& pTorrent, int32_t nFailedType,
                                  int32_t nResult) {
    WriteLog("%s,FailedType=%d", kCreateDownFileName, nFailedType);
    int32_t nState = TORRENT_CREATE_FAILED;
    const char* szText = "[New File]failed.";
    switch (nFailedType) {
    case FILE_KIND_NEW:
        szText = "[New File]create file failed";
        break;
    case FILE_KIND_DOWNLOADING:
        nState = TORRENT_LOAD_FAILED;
        szText = "[New File-ZK]load file failed";
        break;
    case FILE_KIND_FINISHED:
        nState = TORRENT_LOAD_FAILED;
        szText = "[New File-Downloaded]load file failed";
        break;
    default:
        break;
    }
    WriteLog("%s error=%s,filename=%s", kCreateDownFileName, szText,
             pTorrent->GetFinalPath().c_str());
    if (nResult == TZK::P2P::P2PFILE_NO_SPACE) {
        nState = TORRENT_NO_DISK_SPACE;
    } else if (nResult == TZK::P2P::P2PFILE_NO_MEMORY) {
        nState = TORRENT_OTHER_ERROR;
    }
    pTorrent->GetStatus().SetErrorText(szText);
    pTorrent->GetStatus().SetState(nState);
}

// Name and folder are copied first because the old torrent leaves the table below. The old torrent
// is removed from table, queue and registries and its files are deleted. A fresh torrent with the
// same description is then made in the same folder and opened at once instead of being queued.
bool TzkTorrent_Manager::RepeatDown(const TorrentPtr& pTorrent) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::RepeatDown";
    const std::string strName = pTorrent->GetFileName();
    const std::string strFolder = pTorrent->GetFolder();

    platform::MessageBoxRequest notice;
    notice.caption = "Tip";
    notice.text = strName + " 已经损坏." + "\n\n文件将会重新下载!";
    notice.icon = platform::MessageBoxIcon::Warning;
    notice.topmost = true;
    m_notifier.Post(notice);

    try {
        DeleteTorrent(pTorrent->GetFileId());
    } catch (const std::exception&) {
        // Logged by DeleteTorrent; the damaged files go all the same.
    }
    DeleteFiles(strFolder, strName);

    auto pFresh =
        std::make_shared<TzkTorrent>(pTorrent->GetFileDescription(), pTorrent->GetRelativeDir());
    SetupTorrent(pFresh);
    // The folder is set directly rather than through PlaceTorrent: its files were just deleted, so
    // the kind is known to be new.
    pFresh->SetFolder(strFolder);
    pFresh->SetFileKind(FILE_KIND_NEW);
    pFresh->GetStatus().SetState(TORRENT_FILE_QUEUED);
    // Added before CreateDownFile, which only opens torrents the table holds.
    AddTorrent(pFresh);
    const bool bOk = CreateDownFile(pFresh);
    if (!bOk) {
        WriteLog("%s,error=重新下载最新版本失败,FileName=%s", kName, strName.c_str());
    }
    return bOk;
}

// Each of the five paths, including the temporary path of the info file, is tried on its own. A
// missing path is skipped, and a failed removal is logged while the rest are still tried; nothing
// is thrown.
void TzkTorrent_Manager::DeleteFiles(const std::string& strFolder, const std::string& strFileName) {
    const std::string strPath = TzkLocalFile::FinalPath(strFolder, strFileName);
    const std::string strInfo = TzkLocalFile::InfoPath(strPath);
    for (const std::string& strFile :
         {strPath, TzkLocalFile::DataPath(strPath), TzkLocalFile::UnfinishPath(strPath), strInfo,
          TZK::P2P::GP2PSideFile::TempPath(strInfo)}) {
        std::error_code error;
        // symlink_status also reports a link whose target is gone, so such a link is removed
        // instead of being skipped.
        if (!fs::exists(fs::symlink_status(strFile, error))) {
            continue;
        }
        if (!fs::remove(strFile, error)) {
            WriteLog("%s , Delete File [%s] is failed.",
                     "TZK::CPEER::TzkTorrent_Manager::DeleteFiles", strFile.c_str());
        }
    }
}

// Table and create queue change under one lock, so the run step cannot take this torrent
// afterwards. Registries and peer records are cleaned outside the lock.
void TzkTorrent_Manager::DeleteTorrent(const std::string& strFileId) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::DeleteTorrent";
    TorrentPtr pTorrent;
    {
        std::lock_guard<std::mutex> guard(m_tableLock);
        const auto found = m_torrents.find(strFileId);
        if (found != m_torrents.end()) {
            pTorrent = found->second;
            m_torrents.erase(found);
            m_createQueue.erase(
                std::remove(m_createQueue.begin(), m_createQueue.end(), pTorrent),
                m_createQueue.end());
        }
    }
    try {
        if (!pTorrent) {
            // An unknown file id is handled like a failed cleanup: both are logged and rethrown as
            // delete_torrent_failed.
            throw delete_torrent_failed("Delete torrent failed!");
        }
        RemoveFileObjects(pTorrent->GetFileDescription().m_fileKey);
        if (m_pNetwork != nullptr) {
            m_pNetwork->ForgetFilePeers(strFileId);
        }
    } catch (const std::exception&) {
        WriteLog("%s info=Delete Torrent Failed,Fileid=%s", kName, strFileId.c_str());
        throw delete_torrent_failed("Delete torrent failed!");
    }
}

// Each registry is looked up first, so a key with no file or no record is passed over.
void TzkTorrent_Manager::RemoveFileObjects(const TzkFileId& key) {
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile;
    if (DownFileMng()->GetDownFile(key, pDownFile)) {
        DownFileMng()->DestroyP2PDOWFile(pDownFile);
    }
    TZK::P2P::GP2PFileMng::FilePtr pFile;
    if (FileMng()->FindP2PFile(key, pFile)) {
        FileMng()->DeleteP2PFile(pFile);
    }
}

void TzkTorrent_Manager::SetTorrentStatus(const TorrentPtr& pTorrent) {
    TzkTorrent_Status& status = pTorrent->GetStatus();
    const int32_t nState = status.GetState();
    if (nState == TORRENT_CREATE_FAILED || nState == TORRENT_LOAD_FAILED) {
        return;
    }
    status.SetState(pTorrent->IsFinished() ? TORRENT_VERIFIED : TORRENT_WAIT_START);
}

// When space is short, the state becomes MNG_NO_DISK_SPACE and neither the file creator nor the
// digester is started; Run then does nothing, since it needs MNG_INITIALISED.
void TzkTorrent_Manager::StartDownload() {
    const std::string strFolder = GetDownloadDir();
    if (!JudgeDiskSpace(strFolder)) {
        SetInitState(MNG_NO_DISK_SPACE);
        return;
    }
    std::string strInitial;
    {
        std::lock_guard<std::mutex> guard(m_folderLock);
        strInitial = m_strInitDownloadDir;
    }
    // Torrents are relocated only when the folder differs from the one the manager initialised
    // with.
    if (strFolder != strInitial) {
        Relocate(strFolder);
    }
    FileMng()->StartCreater();
    FileMng()->StartDigester();
}

// The downloaded size is cleared for all torrents, but only torrents whose folder changes are
// reset. For example, with relative dir "a" and new folder F, a torrent already in F/a keeps its
// state.
void TzkTorrent_Manager::Relocate(const std::string& strFolder) {
    // Files are not moved: the download goes on with whatever the new folder holds.
    ClearDownloadedSize();
    for (const TorrentPtr& pTorrent : GetTorrents()) {
        if (TzkLocalFile::JoinFolder(strFolder, pTorrent->GetRelativeDir()) ==
            pTorrent->GetFolder()) {
            continue;
        }
        pTorrent->GetStatus().ResetFigures();
        pTorrent->SetFinished(false);
        // The record of the old folder's file goes with it, or the new file could not take its
        // place in the registries.
        RemoveFileObjects(pTorrent->GetFileDescription().m_fileKey);
        PlaceTorrent(pTorrent, strFolder);
        // PlaceTorrent has set the kind found in the new folder. Every found kind is queued, even
        // a finished file, so the run step reopens it there.
        if (pTorrent->GetFileKind() != FILE_KIND_NONE) {
            Enqueue(pTorrent);
        }
    }
}

} // namespace CPEER
} // namespace TZK
