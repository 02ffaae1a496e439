#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/browser/ExternalNames.h"
#include "ui/browser/WebOrigin.h"
#include "ui/browser/WebWnd.h"
#include "ui/framework/WndKernel.h"

#include <string>

namespace BrimbleUI {

// The "Browser" node. A layered host window cannot show the page view, so the node keeps a
// second, ordinary top-level window (the page window) exactly over its own screen rectangle,
// shown while the node and its host window are shown; the page helper puts its view into that
// window. The node itself draws only its background, which is what remains without a helper.
class CBrowser final : public CWndKernel, private IWebWndSite {
public:
    CBrowser() : CWndKernel(UIWC_BROWSER), m_web(*this) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;
    void OnDestroying() override;

private:
    ~CBrowser() override;

    // Makes the page window and starts the helper in it; false when there is no page view.
    bool OpenPage();
    void ClosePage();
    // Puts the page window over the node, shown or hidden with it and its host window.
    void PlacePage();
    bool PageShown();
    void SetPageBackground();
    LRESULT Command(WPARAM command, LPARAM argument);
    int RegisterName(WPARAM id, const char16_t* name);
    void SendPolicy();
    // Who may use the bridge: a listed origin, and for local pages one inside the folder.
    bool CallerAllowed(const std::string& origin, const std::string& address) const;
    void FetchLocalPage(const web::WebMessage& call);
    void CallProgram(const web::WebMessage& call, int id);

    // IWebWndSite
    void OnWebReady() override;
    void OnWebGone(const std::string& reason) override;
    void OnWebCall(const web::WebMessage& call) override;
    void OnWebEvent(const web::WebMessage& event) override;

    CWebWnd m_web;
    // The root node of the page window (one reference held), or null.
    CWndKernel* m_page = nullptr;
    RECT m_pageRect{};
    bool m_placePosted = false;
    bool m_initialized = false;
    IBrowserCallback* m_callback = nullptr;
    void* m_callbackData = nullptr;
    web::ExternalNames m_names;
    web::OriginList m_origins;
    std::string m_folder;
};

} // namespace BrimbleUI
