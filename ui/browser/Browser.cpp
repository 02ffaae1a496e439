/*
 * CBrowser shows a web page over its node. It creates a separate page window through the system
 * kernel, keeps it on the node's screen rectangle, and runs the page view in it through m_web.
 * Library messages drive it: UIM_INITIALIZED opens the page, moves and visibility changes place
 * and show or hide the page window, and the UIM_BROWSER_* messages navigate, register callable
 * names and set the callback. m_web reports back through the OnWeb methods. Calls from page script
 * are checked against the allowed origins and the local folder, then answered by a fixed action or
 * by the program's callback, and state changes reach the parent as WM_COMMAND notifications.
 */
#include "ui/browser/Browser.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/browser/LocalPages.h"
#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/StyleWords.h"
#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodeRef.h"
#include "ui/framework/SystemKernel.h"
#include "ui/platform/Utf16.h"
#include "ui/resources/Backgrounds.h"
#include "ui/resources/SkinRef.h"
#include "ui/resources/UiLog.h"

#include <cstdlib>

namespace BrimbleUI {

namespace {

// Posted to the node itself: places the page window once a move of the node is done (a node
// hears of its move before the move).
constexpr std::uint32_t kPlacePageMessage = 0x0830;

// The page window is an ordinary window: whatever the skin's background leaves transparent
// would let the page view through nowhere, so white lies under it.
class PageBackground final : public CBackgroundBase {
public:
    // Holds the skin background to draw over the white. A null skin leaves plain white.
    explicit PageBackground(IBackground* skin) : m_skin(SkinRef<IBackground>::Share(skin)) {}
    int Draw(HDC dc, const RECT* rect, int stretch) override {
        // Draws the white first and the skin over it; the value returned is the one from drawing
        // the white.
        const int drawn = m_base->Draw(dc, rect, stretch);
        if (m_skin) {
            m_skin->Draw(dc, rect, stretch);
        }
        return drawn;
    }

private:
    SkinRef<IBackground> m_base =
        SkinRef<IBackground>::Adopt(new CSolidBackground(Color{255, 255, 255, 0}));
    SkinRef<IBackground> m_skin;
};

std::string TextOf(LPARAM text) {
    const auto* wide = reinterpret_cast<const char16_t*>(text);
    // A null text argument gives an empty string, so a command sent without text acts on "".
    return wide != nullptr ? Utf16ToUtf8(wide) : std::string();
}

// How the script bridge names the types of the values it carries.
constexpr std::pair<const char*, BrowserValueType> kValueTypes[] = {
    {"undefined", BrowserValueType::Undefined}, {"null", BrowserValueType::Null},
    {"boolean", BrowserValueType::Boolean},     {"number", BrowserValueType::Number},
    {"string", BrowserValueType::String},       {"object", BrowserValueType::Object},
};

BrowserValueType ValueTypeOf(const std::string& name) {
    for (const auto& known : kValueTypes) {
        if (name == known.first) {
            return known.second;
        }
    }
    // A type name that is not in the table is read as undefined.
    return BrowserValueType::Undefined;
}

const char* TypeNameOf(BrowserValueType type) {
    for (const auto& known : kValueTypes) {
        if (type == known.second) {
            return known.first;
        }
    }
    return "undefined";
}

// Collects the callback's answer. A callback that never calls Set answers undefined with empty
// text.
class CallResult final : public IBrowserResult {
public:
    void Set(BrowserValueType type, const char16_t* text) override {
        m_type = type;
        m_text = text != nullptr ? Utf16ToUtf8(text) : std::string();
    }
    BrowserValueType Type() const { return m_type; }
    const std::string& Text() const { return m_text; }

private:
    BrowserValueType m_type = BrowserValueType::Undefined;
    std::string m_text;
};

// Where the program may send the view: the web, a blank page, or a page of the local folder.
bool ProgramMayShow(const std::string& address, const std::string& folder) {
    const std::string origin = web::OriginOf(address);
    if (origin == "file://") {
        const auto path = web::FilePathOf(address);
        return path && web::InsideFolder(*path, folder).has_value();
    }
    return !origin.empty() || address.rfind("about:", 0) == 0;
}

} // namespace

CBrowser::~CBrowser() {
    // Stops the page view first, then releases the page window reference taken in OpenPage.
    m_web.Stop();
    if (m_page != nullptr) {
        m_page->Release();
    }
}

LRESULT CBrowser::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                 int& handled) {
    switch (message) {
    case UIM_INITIALIZED:
        handled = 1;
        // Only the first UIM_INITIALIZED opens the page. A folder set earlier by
        // UIBC_SETLOCALFOLDER is kept; otherwise the program's folder is used.
        if (!m_initialized) {
            m_initialized = true;
            if (m_folder.empty()) {
                m_folder = web::ProgramFolder();
            }
            OpenPage();
        }
        return 1;
    case WM_WINDOWPOSCHANGED:
        if (!m_placePosted && m_page != nullptr) {
            // The node hears of a move before it happens, so a placement is posted to run after
            // it. m_placePosted limits a run of moves to one posted message.
            m_placePosted = PostMessageW(kPlacePageMessage, 0, 0) != 0;
        }
        // Control still falls through, so the base handling runs and the page is also placed at
        // once.
        [[fallthrough]];
    case WM_SIZE:
    case WM_SHOWWINDOW: {
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        PlacePage();
        return result;
    }
    case kPlacePageMessage:
        handled = 1;
        m_placePosted = false;
        PlacePage();
        return 0;
    case UIM_SETBACKGROUND: {
        // The base stores the new background first, so SetPageBackground wraps the one just set.
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        SetPageBackground();
        return result;
    }
    case UIM_BROWSER_COMMAND:
        handled = 1;
        return Command(wParam, lParam);
    case UIM_BROWSER_REGISTERNAME:
        handled = 1;
        return RegisterName(wParam, reinterpret_cast<const char16_t*>(lParam));
    case UIM_BROWSER_SETCALLBACK:
        handled = 1;
        // Both pointers are only stored here; CallProgram passes them to every call from the page.
        m_callback = reinterpret_cast<IBrowserCallback*>(wParam);
        m_callbackData = reinterpret_cast<void*>(lParam);
        return 1;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CBrowser::OnDestroying() {
    ClosePage();
}

bool CBrowser::OpenPage() {
    // If a view is already running, or the node is not yet in a frame window, nothing changes. The
    // return value says whether a view is running.
    if (m_web.Running() || Host() == nullptr) {
        return m_web.Running();
    }
    RECT screen{};
    GetWindowRect(&screen);
    // A node with no size yet still gets a 1-by-1 page window, which PlacePage resizes later.
    if (RectWidth(screen) <= 0 || RectHeight(screen) <= 0) {
        screen.right = screen.left + 1;
        screen.bottom = screen.top + 1;
    }
    // Placed where the node is and kept there; it must not centre or minimise itself.
    const std::uint32_t style = (Style() & ~(UIWS_CENTERPOS | UIWS_MINSIZE)) | UIWS_NOAPPWND;
    auto* kernel = static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
    // The page window is owned by the node's parent, or by the node itself when it has no parent.
    IWindow* owner = GetParent() != nullptr ? GetParent() : this;
    m_page = AsKernel(
        kernel->CreateWnd(nullptr, UIWC_WINDOW, style, nullptr, Name().c_str(), &screen, owner));
    if (m_page == nullptr) {
        UiLog("Browser \"%s\": no page window; its background stands in",
              Utf16ToUtf8(Name()).c_str());
        NotifyParent(WM_COMMAND, UIBN_UNAVAILABLE, NameParam());
        return false;
    }
    // This reference is released in ClosePage or in the destructor.
    m_page->AddRef();
    m_pageRect = screen;
    SetPageBackground();
    std::string error;
    if (!m_web.Start(Host()->Window(), m_page->Host()->Window(), RectWidth(screen),
                     RectHeight(screen), error)) {
        // The page window is destroyed again, so a failed start leaves m_page null.
        ClosePage();
        UiLog("Browser \"%s\": no page view (%s); its background stands in",
              Utf16ToUtf8(Name()).c_str(), error.c_str());
        NotifyParent(WM_COMMAND, UIBN_UNAVAILABLE, NameParam());
        return false;
    }
    // The policy and the names reach the view before PlacePage and before any Navigate, so the
    // first page already runs under them.
    SendPolicy();
    m_web.SetNames(m_names.Registered());
    PlacePage();
    return true;
}

void CBrowser::ClosePage() {
    m_web.Stop();
    if (m_page != nullptr) {
        CWndKernel* page = m_page;
        // m_page is set to null before Destroy, so PlacePage or SetPageBackground reached during
        // destruction see no page.
        m_page = nullptr;
        page->Destroy();
        page->Release();
    }
}

bool CBrowser::PageShown() {
    // Walks up from the node to the first modal node or the top; a hidden node anywhere on the way
    // hides the page.
    for (CWndKernel* node = this; node != nullptr;
         node = node->IsModal() ? nullptr : node->Parent()) {
        if (!node->IsVisible()) {
            return false;
        }
    }
    CFrameWnd* host = Host();
    if (host == nullptr || !host->IsAlive()) {
        return false;
    }
    ws::UiThread& ui = host->Ui();
    // The frame window itself must also be visible and not minimised.
    return ui.IsWindowVisible(host->Window()) && !ui.IsIconic(host->Window());
}

void CBrowser::PlacePage() {
    // Placement happens only on the UI thread.
    if (m_page == nullptr || m_page->Host() == nullptr || !IsUiThread()) {
        return;
    }
    RECT screen{};
    GetWindowRect(&screen);
    // An empty rectangle, or one equal to the last placement, leaves the page where it is.
    if (RectWidth(screen) > 0 && RectHeight(screen) > 0 && screen != m_pageRect) {
        // A pure move leaves the view's size alone. Going from (10,10)-(410,310) to
        // (20,10)-(420,310) moves the window but skips Resize.
        const bool resized = RectWidth(screen) != RectWidth(m_pageRect) ||
                             RectHeight(screen) != RectHeight(m_pageRect);
        m_pageRect = screen;
        m_page->SetWindowPos(nullptr, screen.left, screen.top, RectWidth(screen),
                             RectHeight(screen), UISWP_NOZORDER | UISWP_NOACTIVATE);
        if (resized) {
            m_web.Resize(RectWidth(screen), RectHeight(screen));
        }
    }
    // Visibility is checked even when nothing moved, so hiding the node or minimising the frame
    // also hides the page.
    const int shown = PageShown() ? 1 : 0;
    if (m_page != nullptr && m_page->IsWindowVisible() != shown) {
        m_page->ShowWindow(shown, 0);
    }
}

void CBrowser::SetPageBackground() {
    if (m_page == nullptr) {
        return;
    }
    m_page->SendMessageW(
        UIM_SETBACKGROUND, 0,
        reinterpret_cast<LPARAM>(static_cast<IBackground*>(new PageBackground(Background()))));
}

LRESULT CBrowser::Command(WPARAM command, LPARAM argument) {
    switch (command) {
    case UIBC_NAVIGATE: {
        const std::string address = TextOf(argument);
        // The address is checked before OpenPage, so a refused address neither starts the view nor
        // reaches it, and the command returns 0.
        if (!ProgramMayShow(address, m_folder)) {
            UiLog("Browser \"%s\": not shown: %s (neither a web address nor a page of %s)",
                  Utf16ToUtf8(Name()).c_str(), address.c_str(), m_folder.c_str());
            return 0;
        }
        // A helper that went away is started again for the next page.
        if (!OpenPage()) {
            return 0;
        }
        m_web.Navigate(address);
        return 1;
    }
    case UIBC_GOBACK:
        // These commands are passed straight to m_web; the return value only tells whether a view
        // is running.
        m_web.Command(web::Kind::Back);
        return m_web.Running() ? 1 : 0;
    case UIBC_GOFORWARD:
        m_web.Command(web::Kind::Forward);
        return m_web.Running() ? 1 : 0;
    case UIBC_REFRESH:
        m_web.Command(web::Kind::Reload);
        return m_web.Running() ? 1 : 0;
    case UIBC_STOP:
        m_web.Command(web::Kind::Stop);
        return m_web.Running() ? 1 : 0;
    case UIBC_RUNSCRIPT:
        m_web.RunScript(TextOf(argument));
        return m_web.Running() ? 1 : 0;
    case UIBC_ALLOWORIGIN:
        // A refused origin returns 0 and sends no new policy.
        if (!m_origins.Add(TextOf(argument))) {
            return 0;
        }
        SendPolicy();
        return 1;
    case UIBC_SETLOCALFOLDER: {
        const std::string folder = TextOf(argument);
        // realpath resolves relative parts and links and fails for a missing folder, which leaves
        // the old folder in place. Its malloc'd result is freed with std::free.
        char* real = folder.empty() ? nullptr : realpath(folder.c_str(), nullptr);
        if (real == nullptr) {
            return 0;
        }
        m_folder = real;
        std::free(real);
        SendPolicy();
        return 1;
    }
    default:
        return 0;
    }
}

int CBrowser::RegisterName(WPARAM id, const char16_t* name) {
    // The id must fit an int, as it is stored as one. A failed registration returns 0 and sends
    // nothing to the view.
    if (name == nullptr || id > static_cast<WPARAM>(INT32_MAX) ||
        !m_names.Register(Utf16ToUtf8(name), static_cast<int>(id))) {
        return 0;
    }
    // The whole set of names is sent again after each registration.
    m_web.SetNames(m_names.Registered());
    return 1;
}

void CBrowser::SendPolicy() {
    m_web.SetPolicy(m_folder, m_origins.Origins());
}

bool CBrowser::CallerAllowed(const std::string& origin, const std::string& address) const {
    // The origin the call claims must be the origin of its own address, and it must be one allowed
    // through UIBC_ALLOWORIGIN.
    if (web::OriginOf(address) != origin || !m_origins.Contains(origin)) {
        return false;
    }
    if (origin != "file://") {
        return true;
    }
    const auto path = web::FilePathOf(address);
    return path && web::InsideFolder(*path, m_folder).has_value();
}

void CBrowser::OnWebReady() {
    // keep holds a NodeRef on the node for the rest of the method, across the parent's handler.
    NodeRef keep(this);
    NotifyParent(WM_COMMAND, UIBN_READY, NameParam());
}

void CBrowser::OnWebGone(const std::string& reason) {
    NodeRef keep(this);
    UiLog("Browser \"%s\": the page view is gone (%s); its background stands in",
          Utf16ToUtf8(Name()).c_str(), reason.c_str());
    ClosePage();
    NotifyParent(WM_COMMAND, UIBN_UNAVAILABLE, NameParam());
}

void CBrowser::OnWebCall(const web::WebMessage& call) {
    NodeRef keep(this);
    const auto& f = call.fields;
    // The fields are the call number, origin, address and name, followed by a type/value pair for
    // each argument. Six fields make one argument; five are malformed.
    if (f.size() < 4 || (f.size() - 4) % 2 != 0) {
        m_web.ReplyError(f.empty() ? std::string() : f[0], "malformed call");
        return;
    }
    if (!CallerAllowed(f[1], f[2])) {
        UiLog("Browser \"%s\": refused a call of %s from %s", Utf16ToUtf8(Name()).c_str(),
              f[3].c_str(), f[2].c_str());
        m_web.ReplyError(f[0], "refused");
        return;
    }
    // Fixed names are looked up first, so a registered name equal to a fixed one is never called.
    const web::FixedName* fixed = web::FindFixedName(f[3]);
    if (fixed == nullptr) {
        const int id = m_names.IdOf(f[3]);
        if (id == web::kUnknownName) {
            m_web.ReplyError(f[0], "unknown name");
        } else {
            CallProgram(call, id);
        }
        return;
    }
    switch (fixed->action) {
    case web::FixedAction::AnswerTrue:
        m_web.Reply(f[0], "boolean", "true");
        break;
    case web::FixedAction::Nothing:
        m_web.Reply(f[0], "undefined", "");
        break;
    case web::FixedAction::FetchLocalPage:
        FetchLocalPage(call);
        break;
    }
}

void CBrowser::FetchLocalPage(const web::WebMessage& call) {
    // A number, then the parts of the path; what is not a string is no part.
    const auto& f = call.fields;
    std::vector<std::string> parts;
    // Starts at field 6, which skips the first argument pair; every later string argument is a
    // path part. The arguments "number","1","string","news","number","2" give the single part
    // "news".
    for (std::size_t i = 4 + 2; i + 1 < f.size(); i += 2) {
        if (f[i] == "string") {
            parts.push_back(f[i + 1]);
        }
    }
    const auto page = web::LocalPagePath(m_folder, parts);
    if (!page) {
        std::string asked;
        for (const std::string& part : parts) {
            asked += (asked.empty() ? "" : ", ") + part;
        }
        UiLog("Browser \"%s\": refused a local page from %s: %s", Utf16ToUtf8(Name()).c_str(),
              f[2].c_str(), asked.c_str());
        m_web.ReplyError(f[0], "refused");
        return;
    }
    // The view is sent to the page first, and then the call is answered.
    m_web.Navigate(web::FileAddressOf(*page));
    m_web.Reply(f[0], "undefined", "");
}

void CBrowser::CallProgram(const web::WebMessage& call, int id) {
    const auto& f = call.fields;
    if (m_callback == nullptr) {
        m_web.ReplyError(f[0], "no handler");
        return;
    }
    const std::u16string name = Utf8ToUtf16(f[3]);
    const std::u16string origin = Utf8ToUtf16(f[1]);
    const std::u16string address = Utf8ToUtf16(f[2]);
    std::vector<std::u16string> texts;
    std::vector<BrowserValue> args;
    // All texts are converted before any pointer is taken, so growth of `texts` cannot move
    // strings that `args` already points into.
    for (std::size_t i = 4; i + 1 < f.size(); i += 2) {
        texts.push_back(Utf8ToUtf16(f[i + 1]));
    }
    for (std::size_t i = 4, n = 0; i + 1 < f.size(); i += 2, ++n) {
        args.push_back(BrowserValue{ValueTypeOf(f[i]), texts[n].c_str()});
    }
    const BrowserCall request{
        id, UIBF_METHOD, name.c_str(), origin.c_str(), address.c_str(), args.data(), args.size()};
    CallResult result;
    const std::string number = f[0];
    // A zero from the callback means it did not handle the call.
    if (m_callback->Invoke(m_callbackData, request, result) == 0) {
        m_web.ReplyError(number, "not handled");
        return;
    }
    m_web.Reply(number, TypeNameOf(result.Type()), result.Text());
}

void CBrowser::OnWebEvent(const web::WebMessage& event) {
    NodeRef keep(this);
    const auto& f = event.fields;
    const std::string name = Utf16ToUtf8(Name());
    switch (event.kind) {
    case web::Kind::Loaded:
        NotifyParent(WM_COMMAND, UIBN_DOCUMENTCOMPLETE, NameParam());
        break;
    case web::Kind::Refused:
        UiLog("Browser \"%s\": refused to show %s", name.c_str(), f.empty() ? "" : f[0].c_str());
        NotifyParent(WM_COMMAND, UIBN_REFUSED, NameParam());
        break;
    case web::Kind::ScriptError:
        // A script error is logged only when all four fields are present.
        if (f.size() == 4) {
            UiLog("Browser \"%s\": script error: %s (%s, line %s, column %s)", name.c_str(),
                  f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str());
        }
        break;
    default:
        break;
    }
}

IWindow* CreateBrowser(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"Browser");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* control =
        PlaceControl(parent, xml, UIWC_BROWSER, xml.Style(WindowStyleBits), Reuse::OnSkinChange);
    if (control == nullptr) {
        return nullptr;
    }
    // A Background element is sent before UIM_INITIALIZED, so the page window opened then already
    // wraps it.
    if (IXmlNode* background = xml.First(u"Background")) {
        control->SendMessageW(UIM_SETBACKGROUND, 0,
                              reinterpret_cast<LPARAM>(LoadBackground(res, background)));
    }
    // UIM_INITIALIZED opens the page, and only after that is the control shown.
    control->SendMessageW(UIM_INITIALIZED, 0, 0);
    control->ShowWindow(1, 0);
    return control;
}

} // namespace BrimbleUI
