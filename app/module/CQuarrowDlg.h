#pragma once

// The downloader's main window and its controller: the skin's "MainDlg" frame, the engine's
// status turned into texts, progress and buttons, the folder choice, Begin/Pause/Install, the
// per-user store of folder and version, the tray icon and the action reports.
//
// Thread rules: everything runs on the UI thread. Engine callbacks, the tray's thread and the
// dialog helpers reach the window only through the inbox (UiInbox.h).

#include "app/common/Texts.h"
#include "app/module/DialogJobs.h"
#include "app/module/EngineLink.h"
#include "app/module/ReportSettings.h"
#include "app/module/UiInbox.h"
#include "app/module/UiTrace.h"
#include "app/module/tray/CTrayBridgeWnd.h"

#include "platform/InstanceDoorbell.h"
#include "platform/UserStore.h"

#include "BrimbleUI/BrimbleUI.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quarrow {

struct AppContext {
    std::string deployFolder;
    std::string clientConfig;
    // Where a second start rings to bring the window back; empty: no doorbell.
    std::string doorbell;
    ReportSettings reports;
};

class CQuarrowDlg : public BrimbleUI::CDialog,
                    public BrimbleUI::IEventListener,
                    public BrimbleUI::ITranslateFilter,
                    private EngineLink::Listener,
                    private CTrayBridgeWnd::CommandTarget {
public:
    explicit CQuarrowDlg(AppContext context);
    ~CQuarrowDlg() override;

    // Creates the window and runs the message loop until the window is gone; false when the
    // window cannot be created.
    bool RunDialog();

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    int PreTranslate(std::uint32_t message, BrimbleUI::WPARAM wParam,
                     BrimbleUI::LPARAM lParam) override;
    int OnEvent(const char16_t* name, BrimbleUI::WPARAM wParam, BrimbleUI::LPARAM lParam) override;

    void ShowMain();
    void Quit();

private:
    enum UiState { kIdle = 0, kDownloading = 1, kChecking = 3, kFinished = 4 };
    enum RunState { kNotRunning = 0, kRunning = 1, kPaused = 2 };
    enum Button { kBegin = 0, kPause = 1, kInstall = 2 };
    enum ButtonOp { kShow = 0, kHide = 1, kEnable = 2, kDisable = 3 };

    // Window and user actions (CQuarrowDlg.cpp).
    void OnInitialized();
    void Centre();
    void InitControls();
    void LoadRegistry();
    void InitEngine();
    void OnBegin();
    // Offers the chosen folder to the engine; false (and the refusal shown) when it has no room.
    bool AcceptFolder();
    void OnPause();
    void OnBrowse();
    void OnFolderChosen(const std::optional<std::string>& folder);
    void OnInstall();
    void OnInstallerStarted(const std::string& problem);
    void OnCloseButton();
    void HideToTray();
    void ShowError(const TextKey& message);
    void OnTrayCommand(int command) override;
    void OnTrayDocked(bool docked) override;

    // Engine status (CQuarrowDlgStatus.cpp).
    void OnEngineStatus(int code) override;
    void OnEngineSpeed(int32_t bytesPerSecond, int64_t downloaded, int64_t total) override;
    void OnVersionKnown();
    void OnDownloadFinished();
    void SendDownloadSummary();
    void StartCompanion(bool install);

    // Controls.
    BrimbleUI::IWindow* Control(const char16_t* name);
    void SetButton(Button which, ButtonOp op);
    void SetControlText(const char16_t* name, const std::u16string& text);
    void SetInfoText(const std::u16string& text);
    void NotifyTray(const std::u16string& text);
    void SetSpeedText(uint32_t bytesPerSecond);
    void SetSizeText(const std::string& done, const std::string& total);
    void SetProgress(int percent);
    void EnableBrowse(bool enable);
    void ShowDialog(int visibility);
    // The folder Path shows, or empty while it shows the prompt.
    std::string ChosenFolder() const;
    // Records what the window shows now (UiTrace.h).
    void Trace();

    AppContext m_context;
    UiInbox m_inbox{256};
    DialogJobs m_jobs;
    CTrayBridgeWnd m_tray;
    std::unique_ptr<platform::InstanceDoorbell> m_doorbell;
    platform::UserStore m_registry{"Brimble/ashmoor_17"};

    int m_uiState = kIdle;
    std::u16string m_registryVersion;
    std::u16string m_statusText;
    std::u16string m_pathText;
    std::string m_downloadFolder;
    bool m_versionChanged = false;
    bool m_notStarted = true;
    int m_runState = kNotRunning;
    bool m_configReady = false;
    bool m_folderAccepted = false;
    // Whether the engine was given a download folder (at start or by Begin).
    bool m_engineHasFolder = false;
    bool m_spaceRefused = false;
    bool m_progressFrozen = false;
    bool m_closing = false;
    bool m_finishHandled = false;
    bool m_choosing = false;
    bool m_ctrlDown = false;
    bool m_altDown = false;
    uint32_t m_sampleCounter = 0;
    // What the window shows, as the trace records it.
    UiTrace m_trace;
    std::u16string m_versionText;
    bool m_buttonShown[3] = {true, false, false};
    bool m_buttonEnabled[3] = {true, true, true};
    bool m_browseEnabled = true;
    int m_progress = 0;
    enum Visibility { kHidden = 0, kShown = 1, kMinimised = 2 };
    int m_visibility = kHidden;
    int64_t m_totalBytes = 0;
};

} // namespace quarrow
