/*
 * Implements the recording dialog and the fixture helpers that the UI tests read from.
 * TestDialog's message hook logs each message it gets, and each control command, under one lock
 * that every reader also takes. DialogTest builds and loads skin packages and reads pixels back
 * from the X server. It retries through PumpUntil until the screen shows what is wanted.
 */
#include "DialogTestSupport.h"

#include "ui/platform/Utf16.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace uitest {

using namespace BrimbleUI;

LRESULT TestDialog::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen.push_back(Seen{message, wParam, lParam, std::this_thread::get_id(), NextSequence()});
        // A WM_COMMAND with wParam 0 and a non-zero lParam that is not a menu item id carries a
        // control's name, which is copied here as the command. A click on Full arrives as u"Full"
        // this way.
        if (message == WM_COMMAND && wParam == 0 && lParam != 0 && !IsMenuItemId(lParam)) {
            m_commands.emplace_back(reinterpret_cast<const char16_t*>(lParam));
        }
    }
    if (handler) {
        // A test's handler answers first; when it returns no value, the message goes on to the
        // checks below.
        if (const std::optional<LRESULT> result = handler(message, wParam, lParam)) {
            handled = 1;
            return *result;
        }
    }
    if (message == UIM_HITTEST && dragByUncoveredSpots) {
        handled = 1;
        // Spots over a child control stay client area. Any other spot answers HTCAPTION, so
        // pressing there drags the dialog.
        return InChildWnd(POINT{LParamX(lParam), LParamY(lParam)}) != 0 ? HTCLIENT : HTCAPTION;
    }
    return CDialog::ProcessMessage(message, wParam, lParam, handled);
}

int TestDialog::OnChildControlsCreated(IWindow* /*node*/) {
    return childrenAccepted;
}

std::vector<Seen> TestDialog::Of(std::uint32_t message) const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<Seen> found;
    for (const Seen& seen : m_seen) {
        if (seen.message == message) {
            found.push_back(seen);
        }
    }
    return found;
}

std::vector<std::u16string> TestDialog::Commands() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_commands;
}

RECT TestDialog::ScreenRect(const char16_t* name) {
    // An unknown name gives the all-zero rectangle.
    RECT rect{};
    if (IWindow* control = GetChild(name)) {
        control->GetWindowRect(&rect);
    }
    return rect;
}

void DialogTest::UseSkin(const std::vector<PackageEntry>& entries, const std::string& file) {
    const std::filesystem::path package = m_dir / file;
    // The package is written into the test's directory under the given file name, then named as
    // the skin with its path converted to UTF-16.
    WritePackage(package, PackageBytes(entries), true);
    CBrimbleApp::Instance().ResourceMgr()->SetSkinFile(Utf8ToUtf16(package.string()).c_str(), 0);
}

void DialogTest::UseShippedSkin() {
    // With QUARROW_BIN_DIR unset, BinDir is empty and this looks for skin.dat relative to the
    // working directory.
    const std::filesystem::path package = BinDir() / "skin.dat";
    ASSERT_TRUE(std::filesystem::exists(package)) << package;
    CBrimbleApp::Instance().ResourceMgr()->SetSkinFile(Utf8ToUtf16(package.string()).c_str(), 0);
}

testsupport::Screenshot DialogTest::ScreenPart(const RECT& rect) {
    // Only the part asked for is read: whole screens are slow to fetch.
    testsupport::Screenshot part;
    // Each call opens and closes its own display connection. The result has no pixels when the
    // connection fails, the rectangle is off-screen or empty, or the pixels are not 32 bits wide.
    Display* display = XOpenDisplay(m_xvfb.display().c_str());
    if (display == nullptr) {
        return part;
    }
    const int screen = DefaultScreen(display);
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= DisplayWidth(display, screen) &&
        rect.bottom <= DisplayHeight(display, screen) && RectWidth(rect) > 0 &&
        RectHeight(rect) > 0) {
        XImage* image = XGetImage(display, RootWindow(display, screen), rect.left, rect.top,
                                  static_cast<unsigned>(RectWidth(rect)),
                                  static_cast<unsigned>(RectHeight(rect)), AllPlanes, ZPixmap);
        // The test server's screens are 24-bit TrueColor with 32-bit pixels.
        if (image != nullptr && image->bits_per_pixel == 32) {
            part.width = RectWidth(rect);
            part.height = RectHeight(rect);
            for (int y = 0; y < part.height; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    image->data + static_cast<size_t>(y) * image->bytes_per_line);
                for (int x = 0; x < part.width; ++x) {
                    // Only the low 24 bits are kept, so pixels compare equal to 0xRRGGBB
                    // constants.
                    part.pixels.push_back(row[x] & 0xFFFFFF);
                }
            }
        }
        if (image != nullptr) {
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return part;
}

std::uint32_t DialogTest::PixelAt(int x, int y) {
    const testsupport::Screenshot pixel = ScreenPart(RECT{x, y, x + 1, y + 1});
    // 0xFFFFFFFF marks a failed read. A masked pixel never has its top byte set, so this value
    // matches no colour.
    return pixel.pixels.empty() ? 0xFFFFFFFFu : pixel.pixels[0];
}

bool DialogTest::Shows(int x, int y, std::uint32_t rgb) {
    std::uint32_t seen = 0;
    const bool shown = PumpUntil([&] { return (seen = PixelAt(x, y)) == rgb; });
    // Coordinates print in decimal and colours in hex.
    EXPECT_TRUE(shown) << std::hex << "at " << std::dec << x << "," << y << std::hex << " wanted "
                       << rgb << " saw " << seen;
    return shown;
}

testsupport::Screenshot DialogTest::SettledScreenPart(const RECT& rect) {
    testsupport::Screenshot previous = ScreenPart(rect);
    testsupport::Screenshot current;
    // Each round captures again and stops when two consecutive captures are equal. The latest
    // capture is returned even if PumpUntil gives up.
    PumpUntil([&] {
        current = ScreenPart(rect);
        const bool same = current.pixels == previous.pixels;
        previous = current;
        return same;
    });
    return current;
}

std::string SolidPng(std::uint32_t rgb) {
    return EncodePng({rgb << 8 | 0xFFu}, 1, 1);
}

std::filesystem::path BinDir() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    return bin != nullptr ? bin : "";
}

} // namespace uitest
