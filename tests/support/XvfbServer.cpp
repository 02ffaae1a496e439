/*
 * Brings up a private Xvfb display for window tests and, on request, an xcompmgr compositor on it.
 * The constructor picks display numbers from a pid-seeded start, skips those with a lock file or
 * socket, and keeps the first Xvfb that accepts a connection; startCompositor then waits until the
 * compositing selection is owned. A failed compositor also drops the server, so running() reports
 * false.
 */
#include "XvfbServer.h"

#include "WaitFor.h"

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <random>

#include <unistd.h>

namespace testsupport {
namespace {

constexpr auto kStartDeadline = std::chrono::seconds(10);

bool Accepts(const std::string& display) {
    ::Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
        return false;
    }
    XCloseDisplay(dpy);
    return true;
}

bool HasCompositor(const std::string& display) {
    ::Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
        return false;
    }
    // A compositing manager owns the selection _NET_WM_CM_S followed by the screen number, e.g.
    // _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    const bool owned = XGetSelectionOwner(dpy, XInternAtom(dpy, name.c_str(), False)) != None;
    XCloseDisplay(dpy);
    return owned;
}

} // namespace

XvfbServer::XvfbServer(const Options& options) {
    // Parallel test processes start at different numbers and skip those in use.
    std::minstd_rand random(static_cast<unsigned>(getpid()));
    // Numbers start between 200 and 799 and the loop tries up to 20 in a row, skipped ones
    // included, e.g. a start of 790 may reach 809.
    int number = 200 + static_cast<int>(random() % 600);
    const std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    for (int attempt = 0; attempt < 20 && !m_process; ++attempt, ++number) {
        if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            continue;
        }
        const std::string display = ":" + std::to_string(number);
        auto process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset", "+extension", "COMPOSITE"});
        // The poll also ends when Xvfb exits, so the trailing running() check tells a dead server
        // from one that accepts.
        const bool up = WaitFor([&] { return !process->running() || Accepts(display); },
                                kStartDeadline, std::chrono::milliseconds(20)) &&
                        process->running();
        if (up) {
            m_process = std::move(process);
            m_display = display;
        } else {
            m_error = "Xvfb " + display + " did not start";
        }
    }
    if (m_process && options.compositor && !startCompositor()) {
        m_process.reset();
    }
}

XvfbServer::~XvfbServer() {
    // The compositor, a client of the display, is stopped before the server.
    m_compositor.reset();
    m_process.reset();
}

bool XvfbServer::startCompositor() {
    if (!m_process) {
        return false;
    }
    ChildProcess::Options options;
    options.extraEnv.push_back("DISPLAY=" + m_display);
    m_compositor = std::make_unique<ChildProcess>(std::vector<std::string>{"xcompmgr"}, options);
    if (!WaitFor([&] { return HasCompositor(m_display); }, kStartDeadline,
                 std::chrono::milliseconds(20))) {
        m_error = "xcompmgr did not take the compositing selection";
        m_compositor.reset();
        return false;
    }
    return true;
}

} // namespace testsupport
