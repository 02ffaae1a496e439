#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace testsupport {

// A real X server (Xvfb) on a free display number for window tests, started in the constructor
// and stopped with every process started on it when the object goes away. Optionally a
// compositing manager (xcompmgr), so that alpha is blended on screen as on a desktop.
class XvfbServer {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        bool compositor = false;
    };

    XvfbServer() : XvfbServer(Options{}) {}
    explicit XvfbServer(const Options& options);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False when no server could be started (the reason is in error()).
    bool running() const { return m_process != nullptr; }
    const std::string& error() const { return m_error; }
    // ":N", for XOpenDisplay or $DISPLAY.
    const std::string& display() const { return m_display; }
    // Starts xcompmgr and waits until it owns the compositing selection.
    bool startCompositor();

private:
    std::unique_ptr<ChildProcess> m_process;
    std::unique_ptr<ChildProcess> m_compositor;
    std::string m_display;
    std::string m_error;
};

} // namespace testsupport
