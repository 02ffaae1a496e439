/*
 * Drives the main download window on the UI thread. RunDialog configures reports, loads skin and
 * icon, creates the frame and runs the message loop; UIM_INITIALIZED then attaches the inbox,
 * tray, doorbell and controls, reads the stored folder and version and starts the engine. Clicks
 * arrive as WM_COMMAND carrying the control's name and drive Begin, Pause, Browse and Install,
 * with blocking dialogs sent to the job thread and their results posted back through the inbox.
 * Quit detaches the engine link, sends the summary, releases the engine and shuts down reports,
 * doorbell, tray, inbox and jobs in that order.
 */
#include "app/module/CQuarrowDlg.h"

#include "app/module/AppText.h"
#include "app/module/CDataCollect.h"
#include "app/module/InstallerLaunch.h"

#include "engine/api/Corvane.h"
#include "platform/FolderChooser.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <string_view>

namespace quarrow {

using namespace BrimbleUI;

namespace {

// The library's numbers for the keys and show commands the window uses.
constexpr WPARAM kKeyControl = 0x11;
constexpr WPARAM kKeyAlt = 0x12;
constexpr WPARAM kKeyEscape = 0x1B;
constexpr WPARAM kKeyUp = 0x26;
constexpr int kShowNormal = 1;

// Posted to the window when the inbox has work; any number above the library's own.
constexpr std::uint32_t kInboxWake = 0x8001;

// Command ids of the tray menu's two entries, matched in OnTrayCommand.
constexpr int kCommandShow = 32772;
constexpr int kCommandQuit = 32773;
// The setup program's file name inside the package, looked up through the engine in OnInstall.
constexpr const char* kInstallerName = "data1_Ashmoor_Setup_D.exe";
// Appended to every chosen folder, so the download goes into its own subfolder.
constexpr const char* kFolderSuffix = "/Ashmoor";
// The longest path the system takes.
constexpr size_t kMaxPath = 4095;
// How long the last reports may take to leave at quit.
constexpr std::chrono::milliseconds kReportDrain{3000};

// Registered and listened to in OnInitialized and removed in the destructor; OnEvent acts on three
// of them.
const char16_t* const kTrayEvents[] = {u"TrayIconInstalled",      u"TrayIconLButtonUp",
                                       u"TrayIconLButtonDbClick", u"TrayIconRButtonUp",
                                       u"TrayIconRButtonDbClick", u"TrayIconHotkeyPress"};

// A text the engine copies into a caller buffer, asked with growing buffers.
template <typename Getter> std::string EngineText(Getter get) {
    // Tries 256, 1024, 4096, 16384 and 65536 bytes, then gives up with an empty string.
    for (size_t size = 256; size <= 64 * 1024; size *= 4) {
        std::string buffer(size, '\0');
        // A non-zero return or any text in the buffer counts as success, and the string is cut at
        // its first NUL; a zero return with an empty buffer tries the next size.
        if (get(buffer.data(), static_cast<int>(size)) != 0 || buffer[0] != '\0') {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
    }
    return {};
}

} // namespace

// The status text starts as the waiting message, so the tray balloon and tip have a text before
// the engine reports.
CQuarrowDlg::CQuarrowDlg(AppContext context)
    : m_context(std::move(context)), m_statusText(TranslateWide(text::kWaitLoad)) {}

CQuarrowDlg::~CQuarrowDlg() {
    // The doorbell is reset before the inbox is detached, since its callback posts into the inbox.
    m_doorbell.reset();
    EngineLink::Instance().Detach();
    m_inbox.Detach();
    m_jobs.Stop();
    m_tray.Destroy();
    IEventMgr* events = CBrimbleApp::Instance().EventManger();
    for (const char16_t* name : kTrayEvents) {
        events->RemoveListener(name, this);
    }
}

bool CQuarrowDlg::RunDialog() {
    // The report library is expected in the deployment folder, next to the skin file.
    CDataCollect::Instance().Configure(m_context.reports,
                                       m_context.deployFolder + "/libPollwick.so");
    IResMgr* resources = CBrimbleApp::Instance().ResourceMgr();
    resources->SetSkinFile(Wide(m_context.deployFolder + "/skin.dat").c_str(), 0);
    if (IImage* icon = resources->LoadImage(u"app_icon.png", 1)) {
        resources->SetIcon(icon, icon);
        icon->Release();
    }
    // Zero from Create means the frame could not be built from MainDialog.xml.
    if (Create(nullptr, nullptr, u"MainDialog.xml", u"Frame", u"MainDlg", nullptr) == 0) {
        return false;
    }
    ShowDialog(kShown);
    CBrimbleApp::Instance().SystemKernel()->Run();
    return true;
}

LRESULT CQuarrowDlg::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                    int& handled) {
    switch (message) {
    case UIM_INITIALIZED:
        handled = 1;
        OnInitialized();
        return 0;
    // The inbox's wake message: runs the closures posted from other threads, here on the UI
    // thread.
    case kInboxWake:
        handled = 1;
        m_inbox.RunPending();
        Trace();
        return 0;
    case WM_COMMAND: {
        // Only a zero wParam with a control-name pointer in lParam is handled here; anything else
        // goes to the base dialog.
        if (wParam != 0 || lParam == 0) {
            break;
        }
        const std::u16string_view control = reinterpret_cast<const char16_t*>(lParam);
        handled = 1;
        if (control == u"Close") {
            OnCloseButton();
        } else if (control == u"Min") {
            NotifyTray(m_statusText);
            ShowDialog(kMinimised);
        } else if (control == u"Begin") {
            OnBegin();
        } else if (control == u"Browse") {
            OnBrowse();
        } else if (control == u"Install") {
            OnInstall();
        } else if (control == u"Pause") {
            OnPause();
        } else {
            // Unknown control names fall through to the base dialog unhandled, and no trace is
            // recorded.
            handled = 0;
            break;
        }
        Trace();
        return 0;
    }
    case UIM_HITTEST:
        // Every spot that no control covers drags the window.
        handled = 1;
        // HTCLIENT keeps clicks over a child control for that control; everywhere else HTCAPTION
        // moves the window.
        return InChildWnd(POINT{LParamX(lParam), LParamY(lParam)}) != 0 ? HTCLIENT : HTCAPTION;
    case UIM_CLOSE:
        handled = 1;
        // The frame's own close request quits outright, unlike the Close button, which only hides.
        Quit();
        return 0;
    default:
        break;
    }
    return CDialog::ProcessMessage(message, wParam, lParam, handled);
}

int CQuarrowDlg::PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM /*lParam*/) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    // Ctrl and Alt are tracked from both down and up messages, so the chord check below sees their
    // current state.
    if (wParam == kKeyControl && (down || up)) {
        m_ctrlDown = down;
    } else if (wParam == kKeyAlt && (down || up)) {
        m_altDown = down;
    }
    if (!down) {
        return 0;
    }
    // Ctrl+Alt+Up opens the monitor window; Escape acts like the Close button.
    if (wParam == kKeyUp && m_ctrlDown && m_altDown) {
        ShowMonitorWindow(200, 250, 1000, 450);
    } else if (wParam == kKeyEscape) {
        OnCloseButton();
    }
    // No key reaches the controls.
    return 1;
}

int CQuarrowDlg::OnEvent(const char16_t* name, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // A null name is treated as an empty event and ignored.
    const std::u16string_view event = name != nullptr ? name : u"";
    if (event == u"TrayIconLButtonDbClick") {
        ShowMain();
    } else if (event == u"TrayIconRButtonUp") {
        SetForegroundWindow();
        m_tray.ShowMenu();
    } else if (event == u"TrayIconHotkeyPress") {
        ShowMonitorWindow(200, 250, 1000, 450);
    }
    return 0;
}

void CQuarrowDlg::OnTrayCommand(int command) {
    if (command == kCommandShow) {
        ShowMain();
    } else if (command == kCommandQuit) {
        Quit();
    }
}

void CQuarrowDlg::OnTrayDocked(bool docked) {
    // Hidden in a tray that went away, the window would have no way back: it goes to the task
    // bar instead.
    if (!docked && m_visibility == kHidden && !m_closing) {
        ShowDialog(kMinimised);
    }
}

// ---- start-up -----------------------------------------------------------------------------------

void CQuarrowDlg::OnInitialized() {
    // The inbox is attached before anything that could post to it, since the tray, doorbell and
    // engine link are handed it below.
    m_inbox.Attach(m_pWnd, kInboxWake);
    AddTranslateFilter(this);
    SetWindowTextW(TranslateWide(text::kProgram).c_str());
    Centre();
    IEventMgr* events = CBrimbleApp::Instance().EventManger();
    for (const char16_t* name : kTrayEvents) {
        // Each event name is registered before the listener is added to it.
        events->RegisterEvent(name);
        events->AddListener(name, this);
    }
    m_tray.Create(
        &m_inbox, this, TranslateWide(text::kProgram),
        CBrimbleApp::Instance().ResourceMgr()->GetIcon(0),
        {{kCommandShow, Translate(text::kDisplay)}, {kCommandQuit, Translate(text::kQuit)}});
    if (!m_context.doorbell.empty()) {
        // A second start rings on the doorbell's own thread, so the ring is posted into the inbox
        // and ShowMain runs on the UI thread.
        m_doorbell = platform::InstanceDoorbell::Listen(
            m_context.doorbell, [this] { m_inbox.Post([this] { ShowMain(); }); });
    }
    // Controls are set first; LoadRegistry then overwrites Path with the stored folder when it is
    // valid.
    InitControls();
    if (IWindow* progress = Control(u"Progress")) {
        // Progress works in percent, 0 to 100.
        progress->SendMessageW(UIM_PROGRESS_SETRANGE, 0, 100);
    }
    // The stored folder must be in Path before InitEngine, which passes ChosenFolder to the
    // engine.
    LoadRegistry();
    InitEngine();
    Trace();
}

void CQuarrowDlg::Centre() {
    RECT client{};
    GetClientRect(&client);
    // A range aimed at nothing measures against the screen.
    CRange centred;
    centred.SetWidth(RectWidth(client));
    centred.SetHeight(RectHeight(client));
    centred.AddAnchor(CRange::CenterCenter, nullptr, CRange::CenterCenter, 0, 0);
    RECT placed{};
    centred.GetRect(nullptr, &placed);
    SetWindowPos(nullptr, placed.left, placed.top, 0, 0, UISWP_NOSIZE | UISWP_NOZORDER);
}

void CQuarrowDlg::InitControls() {
    m_pathText = TranslateWide(text::kChoseFilePath);
    SetControlText(u"Path", m_pathText);
    SetControlText(u"VersionText", TranslateWide(text::kVersion));
    SetButton(kInstall, kDisable);
    SetButton(kInstall, kHide);
    SetButton(kPause, kDisable);
    SetButton(kPause, kHide);
    SetButton(kBegin, kDisable);
    EnableBrowse(true);
}

void CQuarrowDlg::LoadRegistry() {
    bool existed = false;
    std::string path;
    // Values are read only from an entry that existed before; a newly created one leaves the
    // prompt in Path.
    if (m_registry.OpenOrCreate(existed) && existed) {
        m_registryVersion = Wide(m_registry.Read("VERSION").value_or(""));
        path = m_registry.Read("PATH").value_or("");
    }
    // An empty stored path or one longer than kMaxPath is ignored, and the prompt stays.
    if (!path.empty() && path.size() <= kMaxPath) {
        m_pathText = Wide(path);
    }
    SetControlText(u"Path", m_pathText);
}

void CQuarrowDlg::InitEngine() {
    SetLogDirectory((m_context.deployFolder + "/log").c_str());
    // The link is attached and registered before InitDownEng starts the engine.
    EngineLink::Instance().Attach(&m_inbox, this);
    EngineLink::Instance().Register();
    // Empty while Path shows the prompt; the engine then starts without a folder, and Begin
    // reports that none was chosen.
    m_downloadFolder = ChosenFolder();
    m_engineHasFolder = !m_downloadFolder.empty();
    SetInfoText(TranslateWide(text::kLoadInitInfo));
    // The stored version goes to the engine as UTF-8.
    InitDownEng(m_context.clientConfig.c_str(), m_downloadFolder.c_str(),
                Narrow(m_registryVersion).c_str());
}

// ---- user actions -------------------------------------------------------------------------------

void CQuarrowDlg::OnBegin() {
    // After Pause, Begin resumes instead of starting: Browse is left as it is and no start-up text
    // is set.
    if (m_runState == kPaused) {
        // A download paused on a full disk may go on in another folder chosen meanwhile.
        if (!m_folderAccepted && !AcceptFolder()) {
            return;
        }
        ResumeWork();
        SetButton(kBegin, kHide);
        SetButton(kInstall, kHide);
        SetButton(kPause, kEnable);
        SetButton(kPause, kShow);
        m_runState = kRunning;
        return;
    }
    // A first start needs a chosen folder, else the choose-folder error is shown.
    if (m_downloadFolder.empty()) {
        ShowError(text::kChoseFile);
        return;
    }
    if (!m_folderAccepted && !AcceptFolder()) {
        return;
    }
    SetButton(kBegin, kHide);
    SetButton(kInstall, kHide);
    SetButton(kPause, kEnable);
    SetButton(kPause, kShow);
    EnableBrowse(false);
    m_runState = kRunning;
    // A new run clears the space refusal that lets OnFolderChosen enable Begin again.
    m_spaceRefused = false;
    StartWork();
    // From now on Quit sends the download summary.
    m_notStarted = false;
    SetInfoText(TranslateWide(text::kDownloading));
}

bool CQuarrowDlg::AcceptFolder() {
    // Zero from the engine means the folder was refused; Begin stays visible but disabled until
    // OnFolderChosen enables it.
    if (SetDownLoadFileDir(m_downloadFolder.c_str()) == 0) {
        m_folderAccepted = false;
        SetButton(kBegin, kShow);
        SetButton(kBegin, kDisable);
        SetButton(kInstall, kHide);
        SetButton(kPause, kHide);
        ShowError(text::kNoEnoughSpace);
        return false;
    }
    // Only an accepted folder is stored, so the next start offers it again.
    m_registry.Write("PATH", m_downloadFolder);
    m_folderAccepted = true;
    m_engineHasFolder = true;
    return true;
}

void CQuarrowDlg::OnPause() {
    SetButton(kPause, kHide);
    SetButton(kBegin, kShow);
    SetButton(kInstall, kHide);
    m_runState = kPaused;
    PauseWork();
    SetInfoText(TranslateWide(text::kDownloadPause));
}

void CQuarrowDlg::OnBrowse() {
    // One chooser at a time; m_choosing is cleared when the result comes back through the inbox.
    if (m_choosing) {
        return;
    }
    m_choosing = true;
    platform::FolderRequest request;
    request.title = Translate(text::kChoseFilePath);
    request.initialFolder = ChosenFolder();
    // The chooser blocks, so it runs on the job thread and its result is posted back; the request
    // is captured by copy.
    m_jobs.Run([this, request] {
        const std::optional<std::string> folder = platform::ChooseFolder(request);
        m_inbox.Post([this, folder] { OnFolderChosen(folder); });
    });
}

void CQuarrowDlg::OnFolderChosen(const std::optional<std::string>& folder) {
    m_choosing = false;
    // A cancelled chooser, or a result arriving while quitting, changes nothing.
    if (!folder || m_closing) {
        return;
    }
    // The root is special-cased to avoid a double slash: "/" gives kFolderSuffix alone, and
    // "/home/u" gives "/home/u" followed by kFolderSuffix.
    const std::string path = (*folder == "/" ? std::string() : *folder) + kFolderSuffix;
    // Paths over 4095 bytes are rejected with the choose-folder error.
    if (path.size() > kMaxPath) {
        ShowError(text::kChoseFile);
        return;
    }
    m_pathText = Wide(path);
    SetControlText(u"Path", m_pathText);
    m_downloadFolder = path;
    // A new folder is offered to the engine again at the next Begin.
    m_folderAccepted = false;
    // Begin is enabled here only once the engine's configuration is ready or after a space
    // refusal.
    if (m_configReady || m_spaceRefused) {
        SetInfoText(TranslateWide(text::kPressStart));
        SetButton(kBegin, kShow);
        SetButton(kBegin, kEnable);
        SetButton(kInstall, kHide);
        SetButton(kPause, kHide);
    }
}

void CQuarrowDlg::OnInstall() {
    // Browse and Install are disabled while the installer is checked; Install is enabled again in
    // OnInstallerStarted.
    EnableBrowse(false);
    SetButton(kInstall, kDisable);
    HideToTray();
    InstallerFile installer;
    installer.folder =
        EngineText([](char* buffer, int size) { return GetDownLoadFileDir(buffer, size); });
    installer.name = kInstallerName;
    char md5[64] = {};
    // The engine's size and MD5 for the installer go into the record that is checked off the UI
    // thread.
    const bool known = GetPackageFileInfo(kInstallerName, md5, sizeof(md5), &installer.size) != 0;
    installer.md5 = md5;
    // The length check counts the joining slash: folder, "/" and name together must fit kMaxPath.
    if (!known || installer.folder.size() + 1 + installer.name.size() > kMaxPath) {
        OnInstallerStarted(std::string(kInstallerName) + " is not a file of this package");
        return;
    }
    // Checking and starting the installer runs on the job thread; an empty problem string means it
    // started.
    m_jobs.Run([this, installer] {
        const std::string problem = VerifyAndStartInstaller(installer);
        m_inbox.Post([this, problem] { OnInstallerStarted(problem); });
    });
}

void CQuarrowDlg::OnInstallerStarted(const std::string& problem) {
    SetButton(kInstall, kEnable);
    if (problem.empty()) {
        // A started installer ends this program.
        Quit();
        return;
    }
    std::fprintf(stderr, "QuarrowEx: the setup program was not started: %s\n", problem.c_str());
    // The window comes back with the reason, wherever it was hidden.
    ShowMain();
    ShowError(text::kInstallFail);
}

void CQuarrowDlg::ShowError(const TextKey& message) {
    SetInfoText(TranslateWide(message));
    platform::MessageBoxRequest box;
    box.caption = Translate(text::kError);
    box.text = Translate(message);
    box.icon = platform::MessageBoxIcon::Error;
    box.topmost = true;
    // The message box runs on the job thread, so the window keeps handling messages while it is
    // up.
    m_jobs.Run([box] { platform::ShowMessageBox(box); });
}

void CQuarrowDlg::OnCloseButton() {
    HideToTray();
}

void CQuarrowDlg::HideToTray() {
    NotifyTray(m_statusText);
    if (m_tray.IsInstalled()) {
        ShowDialog(kHidden);
    } else {
        // With no tray to bring it back from, the window goes to the task bar instead.
        ShowDialog(kMinimised);
    }
}

void CQuarrowDlg::ShowMain() {
    // Ignored once Quit has begun, so a late doorbell ring, tray command or installer result
    // cannot show a closing window.
    if (m_closing) {
        return;
    }
    ShowDialog(kShown);
    SetForegroundWindow();
    Trace();
}

void CQuarrowDlg::Quit() {
    // Re-entry guard: Quit is reached from UIM_CLOSE, the tray menu and a started installer.
    if (m_closing) {
        return;
    }
    ShowDialog(kHidden);
    Trace();
    m_closing = true;
    // From here on the engine's callbacks drop what they get, and no engine thread waits for
    // this one: the release below cannot block on the window.
    EngineLink::Instance().Detach();
    if (!m_notStarted) {
        // The summary is sent only if Begin ever started a run, and before the engine is released.
        SendDownloadSummary();
    }
    ReleaseDownEng();
    // Waits up to three seconds for queued reports, then shuts the report library down.
    CDataCollect::Instance().Finish(kReportDrain);
    m_doorbell.reset();
    m_tray.Destroy();
    m_inbox.Detach();
    m_jobs.Stop();
    // OnClose comes last, after the doorbell, tray, inbox and job thread have been shut down.
    OnClose();
}

// ---- controls -----------------------------------------------------------------------------------

IWindow* CQuarrowDlg::Control(const char16_t* name) {
    // Null before the window exists and for names the skin lacks; every caller here checks for it.
    return m_pWnd != nullptr ? m_pWnd->GetChild(name) : nullptr;
}

void CQuarrowDlg::SetButton(Button which, ButtonOp op) {
    // Indexed by Button, so the order must match the enum: kBegin 0, kPause 1, kInstall 2.
    static const char16_t* const kNames[] = {u"Begin", u"Pause", u"Install"};
    IWindow* button = Control(kNames[which]);
    if (button == nullptr) {
        // A missing button keeps its recorded state too, since this return comes before the flags
        // are set.
        return;
    }
    // Show and Hide change only the shown flag, Enable and Disable only the enabled flag; Trace
    // reads both.
    m_buttonShown[which] = op == kShow ? true : op == kHide ? false : m_buttonShown[which];
    m_buttonEnabled[which] = op == kEnable ? true : op == kDisable ? false : m_buttonEnabled[which];
    switch (op) {
    case kShow:
        button->ShowWindow(1, 1);
        break;
    case kHide:
        button->ShowWindow(0, 1);
        break;
    case kEnable:
        button->EnableWindow(1);
        break;
    case kDisable:
        button->EnableWindow(0);
        break;
    }
}

void CQuarrowDlg::SetControlText(const char16_t* name, const std::u16string& text) {
    if (IWindow* control = Control(name)) {
        control->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        control->InvalidateRect(nullptr);
    }
}

void CQuarrowDlg::SetInfoText(const std::u16string& text) {
    m_statusText = text;
    // The status text is always kept for the tray balloon, but the tip and the label change only
    // once the InfoStc control exists.
    if (Control(u"InfoStc") != nullptr) {
        m_tray.SetTip(text);
        SetControlText(u"InfoStc", text);
    }
}

void CQuarrowDlg::NotifyTray(const std::u16string& text) {
    // No balloon without a tray icon, or with empty text.
    if (m_tray.Exists() && !text.empty()) {
        m_tray.ShowBalloon(text);
        m_tray.SetTip(text);
    }
}

void CQuarrowDlg::EnableBrowse(bool enable) {
    m_browseEnabled = enable;
    if (IWindow* browse = Control(u"Browse")) {
        browse->EnableWindow(enable ? 1 : 0);
    }
}

// Any value other than kShown or kMinimised hides the window; the value also indexes the names in
// Trace.
void CQuarrowDlg::ShowDialog(int visibility) {
    m_visibility = visibility;
    if (visibility == kMinimised) {
        OnMin();
    } else if (visibility == kShown) {
        ShowWindow(1, 1);
        Show(kShowNormal);
    } else {
        ShowWindow(0, 0);
    }
}

void CQuarrowDlg::Trace() {
    static const char* const kButtons[] = {"Begin", "Pause", "Install"};
    // Indexed by m_visibility, matching kHidden 0, kShown 1, kMinimised 2.
    static const char* const kVisibility[] = {"hidden", "shown", "minimised"};
    std::string line = "status=" + Narrow(m_statusText) + "|version=" + Narrow(m_versionText) +
                       "|path=" + Narrow(m_pathText) + "|progress=" + std::to_string(m_progress) +
                       "|button=";
    // Example: Begin shown but disabled and Pause shown and enabled give
    // "button=Begin(disabled)Pause"; hidden buttons are left out.
    for (int i = 0; i < 3; ++i) {
        if (m_buttonShown[i]) {
            line += std::string(kButtons[i]) + (m_buttonEnabled[i] ? "" : "(disabled)");
        }
    }
    line += std::string("|browse=") + (m_browseEnabled ? "enabled" : "disabled");
    line += std::string("|window=") + kVisibility[m_visibility];
    line += std::string("|tray=") + (m_tray.IsInstalled() ? "docked" : "none");
    m_trace.Record(line);
}

std::string CQuarrowDlg::ChosenFolder() const {
    // Path showing the translated prompt means no folder yet, so the comparison is against that
    // prompt text.
    return m_pathText == TranslateWide(text::kChoseFilePath) ? std::string() : Narrow(m_pathText);
}

} // namespace quarrow
