#pragma once

// The page view of brimble-web: a WebKit view inside the library's page window, the commands
// of the library, the navigation rules and the script bridge's helper side.

#include "HelperLink.h"

#include "ui/browser/WebOrigin.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BrimbleUI::web {

class PageHelper {
public:
    explicit PageHelper(int fd);
    ~PageHelper();
    PageHelper(const PageHelper&) = delete;
    PageHelper& operator=(const PageHelper&) = delete;

private:
    void OnMessage(const WebMessage& message);
    void Embed(const WebMessage& message);
    void SetPolicy(const WebMessage& message);
    void SetNames(const WebMessage& message);
    void Navigate(const std::string& address);
    void Resize(const std::string& width, const std::string& height);
    void Reply(const WebMessage& message);
    void InstallScripts();
    // Where a navigation may go: the web, inner documents, and local files inside the folder.
    bool MayNavigate(const std::string& address) const;
    // Whether the page shown may use the bridge; its origin when it may.
    bool PageMayCall(const std::string& claimedOrigin, std::string& address) const;

    static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean OnBridgeMessage(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
    static gboolean OnPress(GtkWidget* view, GdkEvent* event, gpointer self);
    static void OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                 gpointer self);
    void OnCall(JSCValue* value, WebKitScriptMessageReply* reply);
    void OnScriptError(JSCValue* value);

    HelperLink m_link;
    GtkWidget* m_plug = nullptr;
    WebKitWebView* m_view = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    WebKitWebContext* m_context = nullptr;
    std::string m_folder;
    OriginList m_origins;
    std::vector<std::pair<std::string, int>> m_names;
    // Calls waiting for the library's answer, by call number, with the context of their page.
    struct PendingCall {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    std::map<unsigned long, PendingCall> m_pending;
    unsigned long m_nextCall = 1;
    int m_errorsThisPage = 0;
};

} // namespace BrimbleUI::web
