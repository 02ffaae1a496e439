/*
 * A single process-wide application object, built on the first Instance call. It owns the kernel,
 * the message translator, the event manager and the resource manager for its whole life, and keeps
 * the registered windows in a set.
 */
#include "BrimbleUI/BrimbleApp.h"

#include "ui/framework/EventMgr.h"
#include "ui/framework/MessageTranslater.h"
#include "ui/framework/SystemKernel.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/XmlParser.h"

namespace BrimbleUI {

CBrimbleApp& CBrimbleApp::Instance() {
    // A function-local static, so it is built on first use, once even across threads, and
    // destroyed at exit.
    static CBrimbleApp app;
    return app;
}

CBrimbleApp::CBrimbleApp()
    : m_systemKernel(new CSystemKernel), m_translater(new CMessageTranslater),
      m_eventMgr(new CEventMgr), m_resMgr(new CResMgr) {}

CBrimbleApp::~CBrimbleApp() {
    // Destroyed in the reverse order of construction.
    delete m_resMgr;
    delete m_eventMgr;
    delete m_translater;
    delete m_systemKernel;
}

ISystemKernel* CBrimbleApp::SystemKernel() {
    return m_systemKernel;
}
IResMgr* CBrimbleApp::ResourceMgr() {
    return m_resMgr;
}
IEventMgr* CBrimbleApp::EventManger() {
    return m_eventMgr;
}
IMessageTranslater* CBrimbleApp::MessageTranslate() {
    return m_translater;
}

void CBrimbleApp::AddWindow(CWindow* window) {
    m_windows.insert(window);
}
void CBrimbleApp::RemoveWindow(CWindow* window) {
    m_windows.erase(window);
}

// The caller owns the returned parser.
IXmlParser* CBrimbleApp::CreateXmlParser() {
    return new CXmlParser(nullptr);
}

} // namespace BrimbleUI
