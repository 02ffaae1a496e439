// The engine's status as the main window shows it.

#include "app/module/AppText.h"
#include "app/module/CDataCollect.h"
#include "app/module/CQuarrowDlg.h"
#include "app/module/Companion.h"
#include "app/module/StatusFormat.h"

#include "engine/api/Corvane.h"

namespace quarrow {

using namespace BrimbleUI;

namespace {

// One speed sample for the summary every 3000 speed reports: ten minutes of running download
// at the engine's 200 ms poll.
constexpr uint32_t kSampleEvery = 3000;

// Asks the engine for its version into a zeroed buffer and converts up to the first NUL, so a
// version the engine leaves unwritten comes back as an empty string.
std::string CurrentVersion() {
    // Sized for any version the store can hold; a longer one is treated as unknown.
    char version[256] = {};
    GetCurrentVersion(version, sizeof(version));
    return version;
}

} // namespace

// Turns one engine status code into the window's state: the status line, the progress freeze, the
// visible buttons, and the run and folder flags that the rest of the dialog reads. While
// m_progressFrozen is set, OnEngineSpeed stops moving the bar and the size text.
void CQuarrowDlg::OnEngineStatus(int code) {
    // A closing window ignores every later code, and so does a finished one, so the buttons and
    // the registry mark set at the finish stay as they are.
    if (m_closing || m_uiState == kFinished) {
        return;
    }
    // Files cannot be downloaded or checked in a folder the engine was never given: an empty
    // package file counts as complete anywhere, so the engine may say so before the player chose
    // where the package goes.
    if ((code == CORVANE_STATUS_CHECKING || code == CORVANE_STATUS_COMPLETE) &&
        !m_engineHasFolder) {
        return;
    }
    switch (code) {
    // Ready resets the window for a start: Begin is the only action button shown, and the bar
    // follows speed reports again.
    case CORVANE_STATUS_READY:
        SetInfoText(TranslateWide(text::kPressStart));
        m_configReady = true;
        m_progressFrozen = false;
        EnableBrowse(true);
        SetButton(kPause, kHide);
        SetButton(kInstall, kHide);
        SetButton(kBegin, kEnable);
        SetButton(kBegin, kShow);
        break;
    case CORVANE_STATUS_VERSION_KNOWN:
        OnVersionKnown();
        break;
    case CORVANE_STATUS_CHECKING:
        // Only the first checking code sets the bar to 100; repeats while frozen refresh just the
        // state and the text.
        if (!m_progressFrozen) {
            m_progressFrozen = true;
            SetProgress(100);
        }
        m_uiState = kChecking;
        SetInfoText(TranslateWide(text::kCheckingFile));
        break;
    case 5:
        SetInfoText(TranslateWide(text::kCreatingFile));
        break;
    // No text is set here: OnEngineSpeed writes the percentage line while the state is downloading
    // and the run is running.
    case CORVANE_STATUS_DOWNLOADING:
        m_uiState = kDownloading;
        m_progressFrozen = false;
        break;
    case CORVANE_STATUS_COMPLETE:
        // The finish work (balloon, registry mark, companion, summary) runs once per dialog; the
        // flag is set only after OnDownloadFinished returns.
        if (m_finishHandled) {
            break;
        }
        m_progressFrozen = true;
        SetProgress(100);
        m_uiState = kFinished;
        EnableBrowse(false);
        SetInfoText(TranslateWide(text::kDownloadFinish));
        NotifyTray(m_statusText);
        SetButton(kPause, kHide);
        SetButton(kBegin, kHide);
        SetButton(kInstall, kShow);
        SetButton(kInstall, kEnable);
        // The UI state is already kFinished here, so a summary sent from OnDownloadFinished
        // reports finished as 1.
        OnDownloadFinished();
        m_finishHandled = true;
        break;
    case CORVANE_STATUS_INIT_FAILED:
        m_progressFrozen = true;
        SetInfoText(TranslateWide(text::kInitFail));
        break;
    case CORVANE_STATUS_DISK_FULL:
        m_progressFrozen = true;
        SetInfoText(TranslateWide(text::kNoEnoughSpace));
        EnableBrowse(true);
        SetButton(kPause, kHide);
        SetButton(kInstall, kHide);
        SetButton(kBegin, kDisable);
        SetButton(kBegin, kShow);
        // The engine did not take the folder, or paused a running download on a full disk: a
        // folder chosen now is offered to it anew at Begin, and Begin starts the download again
        // or resumes it there.
        m_folderAccepted = false;
        m_spaceRefused = true;
        m_runState = m_runState == kNotRunning ? kNotRunning : kPaused;
        break;
    case CORVANE_STATUS_CHECK_FAILED:
        m_progressFrozen = true;
        SetInfoText(TranslateWide(text::kDownloadFail));
        break;
    case CORVANE_STATUS_FILE_FAILED:
        m_progressFrozen = true;
        SetInfoText(TranslateWide(text::kCreateFileFail));
        break;
    default:
        break;
    }
}

// Compares the engine's version with m_registryVersion. On a change, the companion runs in install
// mode and the registry gets the new version with IsFinish reset to no, so the next finish is
// acted on again.
void CQuarrowDlg::OnVersionKnown() {
    const std::string version = CurrentVersion();
    if (version.empty()) {
        // An unknown version is neither stored nor reported.
        m_versionChanged = false;
        return;
    }
    const std::u16string current = Wide(version);
    // Example: registry "1.2" and engine "1.3" give true; equal strings give false and leave the
    // registry untouched.
    m_versionChanged = current != m_registryVersion;
    if (m_versionChanged) {
        StartCompanion(true);
        bool existed = false;
        if (m_registry.OpenOrCreate(existed)) {
            m_registry.Write("VERSION", version);
            m_registry.Write("IsFinish", "no");
        }
    }
    m_versionText = current;
    SetControlText(u"Version", current);
}

// A finish is acted on once per version. When the registry key already existed, holds IsFinish
// "yes" and the version did not change, nothing runs. Otherwise the companion runs in uninstall
// mode, IsFinish becomes "yes", and a summary goes out unless m_notStarted is set.
void CQuarrowDlg::OnDownloadFinished() {
    bool existed = false;
    std::string finished;
    if (m_registry.OpenOrCreate(existed) && existed) {
        finished = m_registry.Read("IsFinish").value_or("");
    }
    if (finished == "yes" && !m_versionChanged) {
        return;
    }
    StartCompanion(false);
    m_registry.Write("IsFinish", "yes");
    if (!m_notStarted) {
        SendDownloadSummary();
    }
}

// The companion runs only while reports are enabled; whether it started is not checked.
void CQuarrowDlg::StartCompanion(bool install) {
    if (m_context.reports.enabled) {
        RunCompanion(m_context.deployFolder,
                     install ? CompanionMode::Install : CompanionMode::Uninstall);
    }
}

// Combines the engine's figures (version, peer id, collect data) with the dialog's finished state
// and m_totalBytes, which comes from the last speed report.
void CQuarrowDlg::SendDownloadSummary() {
    CDataCollect::Summary summary;
    summary.version = CurrentVersion();
    char peerId[64] = {};
    // One byte is held back, so the zeroed buffer keeps a final NUL even when the engine fills all
    // the length it is given.
    GetClientPeerID(peerId, sizeof(peerId) - 1);
    summary.peerId = peerId;
    GetCollectDataInfo(&summary.natType, &summary.downSize, &summary.peerDownSize,
                       &summary.peerUpSize);
    summary.finished = m_uiState == kFinished ? 1 : 0;
    summary.fileSize = m_totalBytes;
    CDataCollect::Instance().SendSummary(summary);
}

void CQuarrowDlg::OnEngineSpeed(int32_t bytesPerSecond, int64_t downloaded, int64_t total) {
    // The total is stored before the closing check, so a summary sent during shutdown still has
    // the latest file size.
    m_totalBytes = total;
    if (m_closing) {
        return;
    }
    const bool settled = m_uiState == kChecking || m_uiState == kFinished;
    uint32_t speed = static_cast<uint32_t>(bytesPerSecond);
    // The speed shows 0 once the files are checked or finished, or while paused, whatever the
    // engine reports.
    if (settled || m_runState == kPaused) {
        speed = 0;
    }
    SetSpeedText(speed);
    const std::string doneText = FormatByteSize(static_cast<uint64_t>(downloaded));
    const std::string totalText = FormatByteSize(static_cast<uint64_t>(total));
    // While frozen, the bar and sizes stay put, except that a checked or finished download shows
    // "total / total" at 100.
    if (m_progressFrozen) {
        if (settled) {
            SetSizeText(totalText, totalText);
            SetProgress(100);
        }
        return;
    }
    SetSizeText(doneText, totalText);
    const double percent =
        ProgressPercent(static_cast<uint64_t>(downloaded), static_cast<uint64_t>(total), settled);
    SetProgress(static_cast<int>(percent));
    if (m_uiState != kDownloading || m_runState != kRunning) {
        return;
    }
    // Only reports that reach this point are counted. The sample is a byte size, not a speed text:
    // 524288 gives "512 KB".
    if (++m_sampleCounter % kSampleEvery == 0) {
        CDataCollect::Instance().AddSpeedSample(FormatByteSize(speed));
    }
    // Example: 42.5 percent gives the translated label followed by ":42.50%".
    SetInfoText(Wide(FormatProgress(Translate(text::kDownloadProgress), percent)));
}

void CQuarrowDlg::SetSpeedText(uint32_t bytesPerSecond) {
    SetControlText(u"DownloadSpeed", Wide(FormatSpeed(bytesPerSecond)));
}

void CQuarrowDlg::SetSizeText(const std::string& done, const std::string& total) {
    SetControlText(u"DownloadSize", Wide(done + " / " + total));
}

void CQuarrowDlg::SetProgress(int percent) {
    // m_progress keeps the value even when no Progress control is found; a found control is
    // repainted at once.
    m_progress = percent;
    if (IWindow* progress = Control(u"Progress")) {
        progress->SendMessageW(UIM_PROGRESS_SETPOS, 0, percent);
        progress->InvalidateRect(nullptr);
    }
}

} // namespace quarrow
