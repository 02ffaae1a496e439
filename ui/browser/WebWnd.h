#pragma once

// The web window: the page view that the helper process shows inside the browser's page
// window, driven over the helper's socket from the UI thread (the library starts no thread for
// it: the UI thread's pump watches the socket).

#include "ui/browser/HelperProcess.h"
#include "ui/browser/WebPipe.h"
#include "ui/framework/HostMessages.h"
#include "ui/platform/WindowSystem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace BrimbleUI {

// What the web window tells its owner; called on the UI thread from the pump.
class IWebWndSite {
public:
    virtual void OnWebReady() = 0;
    // The helper ended, failed or broke the protocol; the web window is stopped already.
    virtual void OnWebGone(const std::string& reason) = 0;
    // A page calls the bridge; the owner answers with Reply (call number in fields[0]).
    virtual void OnWebCall(const web::WebMessage& call) = 0;
    // Loaded, Refused and ScriptError messages.
    virtual void OnWebEvent(const web::WebMessage& event) = 0;

protected:
    virtual ~IWebWndSite() = default;
};

class CWebWnd {
public:
    explicit CWebWnd(IWebWndSite& site) : m_site(site) {}
    ~CWebWnd() { Stop(); }
    CWebWnd(const CWebWnd&) = delete;
    CWebWnd& operator=(const CWebWnd&) = delete;

    // Starts the helper and has it show its view in `pageWindow` at that size; the socket is
    // watched through `hostWindow`'s thread. False (with the reason) when there is no helper.
    bool Start(ws::WindowId hostWindow, ws::WindowId pageWindow, int width, int height,
               std::string& error);
    // Ends the helper (bounded: see HelperProcess). Safe inside a site call.
    void Stop();
    bool Running() const { return m_process != nullptr; }

    void SetPolicy(const std::string& localFolder, const std::vector<std::string>& origins);
    void SetNames(const std::vector<std::pair<std::string, int>>& names);
    void Navigate(const std::string& address);
    void Command(web::Kind command) { Send(command, {}); }
    void RunScript(const std::string& script);
    void Resize(int width, int height);
    void Reply(const std::string& call, const std::string& type, const std::string& text);
    void ReplyError(const std::string& call, const std::string& reason);

private:
    void Send(web::Kind kind, std::vector<std::string> fields);
    // Writes what the socket takes now; the rest waits for the socket to take more.
    void Flush();
    void OnSocket();
    void Fail(const std::string& reason);
    void Watch(short events);

    IWebWndSite& m_site;
    std::unique_ptr<HelperProcess> m_process;
    ws::WindowId m_hostWindow = 0;
    web::FrameReader m_reader;
    std::string m_out;
    short m_events = 0;
    UiCall m_onSocket = [this] { OnSocket(); };
};

} // namespace BrimbleUI
