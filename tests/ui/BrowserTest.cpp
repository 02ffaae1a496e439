// The "Browser" node against a real X server, the real page helper and nginx: pages from disk and
// from the web call the program through the external object and show its answers; pages of
// other origins and frames inside a page cannot reach it; a page asks for local pages only
// inside the local folder; the page window follows its host window; without the helper the
// skin shows the node's background and keeps working.

#include "ControlTestKit.h"

#include "NginxServer.h"
#include "TempDir.h"

#include "ChildProcess.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/WndKernel.h"
#include "ui/platform/Utf16.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

extern "C" const char* __lsan_default_suppressions();

namespace uitest {
namespace {

using namespace BrimbleUI;
namespace fs = std::filesystem;

constexpr std::uint32_t kPanelColour = 0x282830; // Frame()'s background
constexpr std::uint32_t kNodeBackground = 0x405060;
constexpr std::uint32_t kButtonColour = 0x30A050;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kOrange = 0xFF8000;
constexpr std::uint32_t kScreenBlack = 0x000000;
// The node: 300 × 200 at (20, 40) of the panel; a button beside it.
constexpr int kX = 20;
constexpr int kY = 40;
constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kEchoId = 100;
constexpr int kReportId = 101;
constexpr int kLateId = 102;
// WebKit starts its own processes for the first page.
constexpr auto kPageDeadline = std::chrono::milliseconds(30000);

// The page every bridge test shows: it reports what the fixed names answer, calls Echo with one
// argument of each type and turns green when the program's answer is the expected one.
constexpr const char* kBridgePage = R"(<!doctype html><html>
<body style="margin:0;background:#808080"><p id="out">waiting</p><script>
const show = (colour, text) => {
  document.body.style.background = colour;
  document.getElementById('out').textContent = text;
};
(async () => {
  const x = window.external;
  if (!x || typeof x.IsBrimbleWebBrowser !== 'function') { show('#ff8000', 'no bridge'); return; }
  try {
    await x.Report(JSON.stringify([x.IsBrimbleWebBrowser(), x.CallFrame == true,
                                   typeof x.NoSuchName, x.JsCallExternJs()]));
    const echo = await x.Echo(2.5, 'three', {four: [4]}, true, null);
    show(echo === 'echo:2.5|three|{"four":[4]}|true|' ? '#00ff00' : '#0000ff', echo);
  } catch (e) { show('#ff00ff', String(e)); }
  // A name the program registers while the page is shown reaches it too.
  const waiting = setInterval(() => {
    if (x.Late) { clearInterval(waiting); x.Late('late').catch(() => {}); }
  }, 20);
})();
</script></body></html>)";

std::string Utf8(const char16_t* text) {
    return text != nullptr ? Utf16ToUtf8(text) : std::string();
}

struct RecordedCall {
    int id;
    unsigned flags;
    std::string name;
    std::string origin;
    std::string address;
    std::vector<std::pair<BrowserValueType, std::string>> args;
};

// The program's side of the bridge: "Echo" answers its arguments' texts joined by "|",
// "Report" keeps its first argument.
class RecordingCallback final : public IBrowserCallback {
public:
    int Invoke(void* data, const BrowserCall& call, IBrowserResult& result) override {
        EXPECT_EQ(data, this);
        RecordedCall recorded{call.id,           call.flags,         Utf8(call.name),
                              Utf8(call.origin), Utf8(call.address), {}};
        for (std::size_t i = 0; i < call.argCount; ++i) {
            recorded.args.emplace_back(call.args[i].type, Utf8(call.args[i].text));
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(recorded);
        if (recorded.name == "Echo") {
            std::string joined;
            for (const auto& arg : recorded.args) {
                joined += (joined.empty() ? "" : "|") + arg.second;
            }
            result.Set(BrowserValueType::String, Utf8ToUtf16("echo:" + joined).c_str());
            return 1;
        }
        if (recorded.name == "Report" && !recorded.args.empty()) {
            m_reports.push_back(recorded.args.front().second);
            return 1;
        }
        return 0;
    }

    std::vector<RecordedCall> Calls() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    std::vector<std::string> Reports() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reports;
    }

private:
    mutable std::mutex m_lock;
    std::vector<RecordedCall> m_calls;
    std::vector<std::string> m_reports;
};

class Browsers : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const char* bin = std::getenv("QUARROW_BIN_DIR");
        helper = bin != nullptr ? std::string(bin) + "/brimble-web" : "brimble-web";
        setenv("BRIMBLE_WEB_HELPER", helper.c_str(), 1);
        const std::string button = "<Button name=\"Ping\">" + RangeXml(340, 40, 80, 30) +
                                   "<Normal>" + SolidBackground(kButtonColour) + "</Normal>" +
                                   "</Button>";
        const std::string browser = "<Browser name=\"Page\">" + RangeXml(kX, kY, kWidth, kHeight) +
                                    SolidBackground(kNodeBackground) + "</Browser>";
        UseControlSkin(Frame("Panel", browser + button));
        fs::create_directories(pages / "sub");
        testsupport::WriteFile(pages / "bridge.html", kBridgePage);
    }

    // Opens the panel with the browser wired to the recording callback.
    IWindow* OpenPanel(TestDialog& dialog) {
        if (!Open(dialog, u"Panel")) {
            ADD_FAILURE() << "the panel did not open";
            return nullptr;
        }
        IWindow* browser = dialog.Control(u"Page");
        if (browser == nullptr) {
            ADD_FAILURE() << "no browser node";
            return nullptr;
        }
        browser->SendMessageW(UIM_BROWSER_SETCALLBACK, reinterpret_cast<WPARAM>(&callback),
                              reinterpret_cast<LPARAM>(&callback));
        EXPECT_EQ(browser->SendMessageW(UIM_BROWSER_REGISTERNAME, kEchoId,
                                        reinterpret_cast<LPARAM>(u"Echo")),
                  1);
        EXPECT_EQ(browser->SendMessageW(UIM_BROWSER_REGISTERNAME, kReportId,
                                        reinterpret_cast<LPARAM>(u"Report")),
                  1);
        const std::u16string folder = Utf8ToUtf16(pages.path().string());
        EXPECT_EQ(browser->SendMessageW(UIM_BROWSER_COMMAND, UIBC_SETLOCALFOLDER,
                                        reinterpret_cast<LPARAM>(folder.c_str())),
                  1);
        return browser;
    }

    // nginx serving the page folder.
    testsupport::NginxServer::Options Served() const {
        testsupport::NginxServer::Options options;
        options.root = pages.path();
        return options;
    }

    static LRESULT Command(IWindow* browser, WPARAM command, const std::string& argument) {
        const std::u16string text = Utf8ToUtf16(argument);
        return browser->SendMessageW(UIM_BROWSER_COMMAND, command,
                                     reinterpret_cast<LPARAM>(text.c_str()));
    }

    static POINT NodeCentre() { return POINT{kLeft + kX + kWidth / 2, kTop + kY + kHeight / 2}; }

    // Pumps until the screen shows the colour at the point, within a page's time.
    bool PageShows(POINT at, std::uint32_t rgb) {
        std::uint32_t seen = 0;
        const bool shown =
            PumpUntil([&] { return (seen = PixelAt(at.x, at.y)) == rgb; }, kPageDeadline);
        EXPECT_TRUE(shown) << std::hex << "wanted " << rgb << " saw " << seen;
        return shown;
    }

    bool ReportArrives(std::size_t count) {
        const bool arrived =
            PumpUntil([&] { return callback.Reports().size() >= count; }, kPageDeadline);
        EXPECT_TRUE(arrived) << "reports so far: " << callback.Reports().size();
        return arrived;
    }

    static std::size_t Notifications(TestDialog& dialog, WPARAM code) {
        std::size_t count = 0;
        for (const Seen& seen : dialog.Of(WM_COMMAND)) {
            count += seen.wParam == code ? 1 : 0;
        }
        return count;
    }

    // The checks the bridge page made and the Echo call it sent, for pages of `origin`.
    void ExpectBridgeCalls(const std::string& origin, const std::string& address) {
        ASSERT_TRUE(ReportArrives(1));
        EXPECT_EQ(callback.Reports()[0], R"([true,true,"undefined",null])");
        const auto calls = callback.Calls();
        ASSERT_GE(calls.size(), 2u);
        const RecordedCall& echo = calls[1];
        EXPECT_EQ(echo.name, "Echo");
        EXPECT_EQ(echo.id, kEchoId);
        EXPECT_EQ(echo.flags, UIBF_METHOD);
        EXPECT_EQ(echo.origin, origin);
        EXPECT_EQ(echo.address, address);
        const std::vector<std::pair<BrowserValueType, std::string>> args = {
            {BrowserValueType::Number, "2.5"},
            {BrowserValueType::String, "three"},
            {BrowserValueType::Object, R"({"four":[4]})"},
            {BrowserValueType::Boolean, "true"},
            {BrowserValueType::Null, ""}};
        EXPECT_EQ(echo.args, args);
        EXPECT_EQ(calls[0].id, kReportId);
    }

    std::string helper;
    testsupport::TempDir pages{"brimble-pages"};
    RecordingCallback callback;
};

TEST_F(Browsers, LocalPageCallsTheProgramAndShowsItsAnswer) {
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Command(browser, UIBC_ALLOWORIGIN, "file://"), 1);
        const std::string address = "file://" + (pages / "bridge.html").string();
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, address), 1);

        // The answer reached the page: it turned green over the node.
        EXPECT_TRUE(PageShows(NodeCentre(), kGreen));
        ExpectBridgeCalls("file://", address);
        EXPECT_GE(Notifications(dialog, UIBN_READY), 1u);
        EXPECT_EQ(browser->SendMessageW(UIM_BROWSER_REGISTERNAME, kLateId,
                                        reinterpret_cast<LPARAM>(u"Late")),
                  1);
        EXPECT_TRUE(PumpUntil(
            [&] {
                const auto calls = callback.Calls();
                return std::any_of(calls.begin(), calls.end(), [](const RecordedCall& call) {
                    return call.name == "Late" && call.id == kLateId;
                });
            },
            kPageDeadline));
        EXPECT_TRUE(PumpUntil([&] { return Notifications(dialog, UIBN_DOCUMENTCOMPLETE) >= 1; }));
        dialog.Destroy();
    });
}

TEST_F(Browsers, WebPageCallsTheProgramAndShowsItsAnswer) {
    testsupport::NginxServer server(Served());
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        // The entry is read as an origin: its path does not matter.
        ASSERT_EQ(Command(browser, UIBC_ALLOWORIGIN, server.baseUrl() + "/any/path"), 1);
        const std::string address = server.baseUrl() + "/bridge.html";
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, address), 1);

        EXPECT_TRUE(PageShows(NodeCentre(), kGreen));
        ExpectBridgeCalls(server.baseUrl(), address);
        dialog.Destroy();
    });
}

TEST_F(Browsers, OtherOriginsAndFramesCannotReachTheBridge) {
    testsupport::NginxServer listed(Served());
    testsupport::NginxServer unlisted(Served());
    // A frame of the unlisted server inside a page of the listed one tries every way to the
    // bridge; the page reports what the frame found.
    testsupport::WriteFile(pages / "probe.html", R"(<script>
const found = [];
found.push(typeof (window.external && window.external.IsBrimbleWebBrowser));
found.push(typeof (window.webkit && window.webkit.messageHandlers &&
                   window.webkit.messageHandlers.brimble));
try { found.push(typeof parent.external.Report); } catch (e) { found.push(e.name); }
try {
  parent.document.dispatchEvent(new CustomEvent('brimble-call', {detail: JSON.stringify(
      {seq: 1, name: 'Report', args: [['string', 'forged']]})}));
  found.push('dispatched');
} catch (e) { found.push(e.name); }
parent.postMessage(found.join(','), '*');
</script>)");
    testsupport::WriteFile(pages / "frames.html",
                           "<script>window.addEventListener('message', (event) => "
                           "window.external.Report('frame:' + event.origin + ':' + event.data));"
                           "</script><iframe src=\"" +
                               unlisted.baseUrl() + "/probe.html\"></iframe>");
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Command(browser, UIBC_ALLOWORIGIN, listed.baseUrl()), 1);

        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, listed.baseUrl() + "/frames.html"), 1);
        ASSERT_TRUE(ReportArrives(1));
        EXPECT_EQ(callback.Reports()[0], "frame:" + unlisted.baseUrl() +
                                             ":undefined,undefined,SecurityError,SecurityError");

        // A whole page of the unlisted origin finds no external object.
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, unlisted.baseUrl() + "/bridge.html"), 1);
        EXPECT_TRUE(PageShows(NodeCentre(), kOrange));
        for (const RecordedCall& call : callback.Calls()) {
            EXPECT_EQ(call.origin, listed.baseUrl()) << call.name;
        }
        EXPECT_EQ(callback.Reports().size(), 1u);
        dialog.Destroy();
    });
}

TEST_F(Browsers, LocalPagesAreOnlyShownFromInsideTheFolder) {
    testsupport::TempDir outside{"brimble-outside"};
    testsupport::WriteFile(outside / "secret.html",
                           "<script>window.external.Report('secret')</script>");
    fs::create_symlink(outside / "secret.html", pages / "link.html");
    // The second page reports itself, then tries to leave the folder on its own.
    testsupport::WriteFile(pages / "sub" / "second.html",
                           "<script>window.external.Report('second:' + location.href);"
                           "location.href = 'file://" +
                               (outside / "secret.html").string() + "';</script>");
    // Each way out of the folder a page might try, then a page inside it.
    testsupport::WriteFile(pages / "fetch.html", R"(<script>
(async () => {
  const tries = [['..', 'outside/secret.html'], ['/etc/passwd'], ['%2e%2e', 'secret.html'],
                 ['sub\\..\\..', 'secret.html'], ['link.html'], ['sub/../../secret.html'],
                 ['sub', '', 'missing.html'], ['./sub', 'second.html'], []];
  const outcomes = [];
  for (const parts of tries) {
    const args = [7, ...parts];
    while (args.length < 5) args.push('');
    try { await window.external.FetchServerInfo(...args); outcomes.push('shown'); }
    catch (e) { outcomes.push(e.message); }
  }
  await window.external.Report(outcomes.join(','));
  await window.external.FetchServerInfo(7, 'sub', 'second.html', '', '');
})();
</script>)");
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Command(browser, UIBC_ALLOWORIGIN, "file://"), 1);
        // The program cannot send the view out of the folder either.
        EXPECT_EQ(Command(browser, UIBC_NAVIGATE, "file://" + (outside / "secret.html").string()),
                  0);
        EXPECT_EQ(Command(browser, UIBC_NAVIGATE, "file://" + (pages / "link.html").string()), 0);
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, "file://" + (pages / "fetch.html").string()), 1);

        ASSERT_TRUE(ReportArrives(2));
        EXPECT_EQ(callback.Reports()[0],
                  "refused,refused,refused,refused,refused,refused,refused,refused,refused");
        EXPECT_EQ(callback.Reports()[1],
                  "second:file://" + fs::canonical(pages.path()).string() + "/sub/second.html");
        EXPECT_TRUE(
            PumpUntil([&] { return Notifications(dialog, UIBN_REFUSED) >= 1; }, kPageDeadline));
        EXPECT_EQ(callback.Reports().size(), 2u);
        dialog.Destroy();
    });
}

TEST_F(Browsers, PageWindowFollowsItsHostWindow) {
    testsupport::WriteFile(pages / "green.html",
                           "<body style=\"margin:0;background:#00ff00\"></body>");
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, "file://" + (pages / "green.html").string()), 1);
        const POINT before = NodeCentre();
        ASSERT_TRUE(PageShows(before, kGreen));

        // Moved: the page goes along, nothing is left behind.
        ASSERT_EQ(dialog.SetWindowPos(nullptr, kLeft + 200, kTop + 150, 0, 0,
                                      UISWP_NOSIZE | UISWP_NOZORDER),
                  1);
        const POINT after{before.x + 200, before.y + 150};
        EXPECT_TRUE(PageShows(after, kGreen));
        EXPECT_TRUE(PageShows(POINT{before.x - 100, before.y - 50}, kScreenBlack));
        // A larger node gets a larger page.
        ASSERT_EQ(browser->SetWindowPos(nullptr, 0, 0, kWidth + 60, kHeight + 40,
                                        UISWP_NOMOVE | UISWP_NOZORDER),
                  1);
        EXPECT_TRUE(
            PageShows(POINT{after.x + kWidth / 2 + 40, after.y + kHeight / 2 + 30}, kGreen));

        // Hidden and shown with its host window, also when the host is minimised and restored.
        dialog.ShowWindow(0, 0);
        EXPECT_TRUE(PageShows(after, kScreenBlack));
        dialog.ShowWindow(1, 0);
        EXPECT_TRUE(PageShows(after, kGreen));
        CFrameWnd* host = AsKernel(dialog.m_pWnd)->Host();
        host->Ui().ShowWindow(host->Window(), ws::SW_MINIMIZE);
        EXPECT_TRUE(PageShows(after, kScreenBlack));
        host->Ui().ShowWindow(host->Window(), ws::SW_RESTORE);
        EXPECT_TRUE(PageShows(after, kGreen));

        // Hiding the node itself hides the page.
        browser->ShowWindow(0, 0);
        EXPECT_TRUE(PageShows(after, kPanelColour));
        dialog.Destroy();
    });
}

TEST_F(Browsers, AClickGivesThePageTheKeyboard) {
    testsupport::WriteFile(pages / "field.html", R"(<body style="margin:0">
<input id="f" style="width:100%;height:100%;font-size:30px"><script>
const field = document.getElementById('f');
field.addEventListener('focus', () => window.external.Report('focus'));
field.addEventListener('input', () => window.external.Report(field.value));
</script></body>)");
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        IWindow* browser = OpenPanel(dialog);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(Command(browser, UIBC_ALLOWORIGIN, "file://"), 1);
        ASSERT_EQ(Command(browser, UIBC_NAVIGATE, "file://" + (pages / "field.html").string()), 1);
        ASSERT_TRUE(PumpUntil([&] { return Notifications(dialog, UIBN_DOCUMENTCOMPLETE) >= 1; },
                              kPageDeadline));
        // The skin has the keyboard; the click into the page takes it.
        CFrameWnd* host = AsKernel(dialog.m_pWnd)->Host();
        dialog.SetForegroundWindow();
        ASSERT_TRUE(PumpUntil([&] { return host->Ui().GetActiveWindow() == host->Window(); }));
        input.Click(NodeCentre().x, NodeCentre().y);
        ASSERT_TRUE(ReportArrives(1));
        EXPECT_EQ(callback.Reports()[0], "focus");
        input.Type(U"hello");
        EXPECT_TRUE(PumpUntil(
            [&] {
                const auto reports = callback.Reports();
                return reports.back() == "hello";
            },
            kPageDeadline))
            << callback.Reports().back();
        dialog.Destroy();
    });
}

TEST_F(Browsers, SkinWorksWithoutTheHelper) {
    FakeInput input(m_xvfb.display());
    for (const std::string& missing :
         {std::string("/nonexistent/brimble-web"), std::string("/bin/true")}) {
        SCOPED_TRACE(missing);
        setenv("BRIMBLE_WEB_HELPER", missing.c_str(), 1);
        OnNewUiThread([&] {
            TestDialog dialog;
            IWindow* browser = OpenPanel(dialog);
            ASSERT_NE(browser, nullptr);
            EXPECT_TRUE(PumpUntil([&] { return Notifications(dialog, UIBN_UNAVAILABLE) >= 1; },
                                  kPageDeadline));
            EXPECT_TRUE(Shows(NodeCentre().x, NodeCentre().y, kNodeBackground));
            // The rest of the skin works.
            input.Click(kLeft + 380, kTop + 55);
            EXPECT_TRUE(PumpUntil([&] {
                const auto commands = dialog.Commands();
                return std::find(commands.begin(), commands.end(), u"Ping") != commands.end();
            }));
            dialog.Destroy();
        });
    }
}

TEST_F(Browsers, WebDemoShowsItsLocalPageInsideTheSkin) {
    testsupport::TempDir dir("brimble-web-demo-test");
    // The demo draws text too: in the sanitizer build it needs the tests' leak suppression.
    testsupport::WriteFile(dir / "leaks.supp", __lsan_default_suppressions());
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_xvfb.display(),
                        "LSAN_OPTIONS=suppressions=" + (dir / "leaks.supp").string()};
    options.stdoutPath = (dir / "stdout.txt").string();
    options.stderrPath = (dir / "stderr.txt").string();
    testsupport::ChildProcess demo(
        {(BinDir() / "brimble-web-demo").string(), "--screenshot", (dir / "demo.png").string()},
        options);
    const std::optional<int> status = demo.wait(kPageDeadline);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(*status, 0) << testsupport::ReadFile(dir / "stderr.txt");
    // The page called the program, which put its text under the page.
    EXPECT_EQ(testsupport::ReadFile(dir / "stdout.txt"),
              "status: The page called the program: Hello, page!\n");
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* picture =
        stbi_load((dir / "demo.png").string().c_str(), &width, &height, &channels, 3);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(width, 600);
    ASSERT_EQ(height, 440);
    const auto rgbAt = [&](int x, int y) {
        const unsigned char* p = picture + (y * width + x) * 3;
        return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    // The page's own background fills the node; the skin's is around it.
    EXPECT_EQ(rgbAt(300, 360), 0xF4F1EAu);
    EXPECT_NE(rgbAt(10, 360), 0xF4F1EAu);
    stbi_image_free(picture);
}

} // namespace
} // namespace uitest
