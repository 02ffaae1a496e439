#pragma once

// The application object of BrimbleUI and its services.

#include "BrimbleUI/BrimblePopups.h"
#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include <cstdint>
#include <set>

namespace BrimbleUI {

class CEventMgr;
class CMessageTranslater;
class CResMgr;
class CSystemKernel;

class BRIMBLE_API ISystemKernel {
public:
    // Creates a node of class `cls`: a child of `parent`, or with a null parent a top-level
    // window at `rect` (screen coordinates, required). Null when nothing could be created.
    virtual IWindow* CreateWnd(IWindow* parent, WndClass cls, unsigned long style,
                               IMessageFilter* ownerFilter, const char16_t* name, const RECT* rect,
                               IWindow* owner) = 0;
    // The calling thread's message loop: returns when the thread's last window is gone (0), or
    // -1 at once on a thread that has created no window.
    virtual int Run() = 0;

protected:
    virtual ~ISystemKernel() = default;
};

class BRIMBLE_API IMessageTranslater {
public:
    // The library message for a system message; 0 when it has no library meaning.
    virtual int Translate(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                          std::uint32_t& outMessage, WPARAM& outWParam, LPARAM& outLParam) = 0;

protected:
    virtual ~IMessageTranslater() = default;
};

class BRIMBLE_API IEventListener {
public:
    virtual int OnEvent(const char16_t* name, WPARAM wParam, LPARAM lParam) = 0;

protected:
    virtual ~IEventListener() = default;
};

// Named events by which parts of a program signal each other; listeners run on the firing
// thread. Every operation is locked.
class BRIMBLE_API IEventMgr {
public:
    virtual int RegisterEvent(const char16_t* name) = 0;
    virtual int UnregisterEvent(const char16_t* name) = 0;
    virtual int AddListener(const char16_t* name, IEventListener* listener) = 0;
    virtual int RemoveListener(const char16_t* name, IEventListener* listener) = 0;
    virtual int FireEvent(const char16_t* name, WPARAM wParam, LPARAM lParam) = 0;

protected:
    virtual ~IEventMgr() = default;
};

// The process-wide application object: created on first use, destroyed at process exit.
class BRIMBLE_API CBrimbleApp {
public:
    static CBrimbleApp& Instance();

    ISystemKernel* SystemKernel();
    IResMgr* ResourceMgr();
    IEventMgr* EventManger();
    IMessageTranslater* MessageTranslate();

    // The top-level containers of the program.
    void AddWindow(CWindow* window);
    void RemoveWindow(CWindow* window);
    const std::set<CWindow*>& GetAllWindow() const { return m_windows; }

    // A parser for the program's own XML, released through its interface.
    IXmlParser* CreateXmlParser();

    // The "Menu" / "ToolTipTemplate" definition of that name in the skin XML file (and its
    // imports), made ready to show; null when the file or the definition is missing or fails to
    // load. The caller destroys it through its interface. UI thread.
    IMenu* LoadMenuW(const char16_t* xmlFile, const char16_t* menuName);
    IBalloonToolTipTemplate* LoadToolTip(const char16_t* xmlFile, const char16_t* templateName);

    // There is one application object; its services are not shared by copies.
    CBrimbleApp(const CBrimbleApp&) = delete;
    CBrimbleApp& operator=(const CBrimbleApp&) = delete;

private:
    CBrimbleApp();
    ~CBrimbleApp();

    CSystemKernel* m_systemKernel;
    CMessageTranslater* m_translater;
    CEventMgr* m_eventMgr;
    CResMgr* m_resMgr;
    std::set<CWindow*> m_windows;
};

} // namespace BrimbleUI
