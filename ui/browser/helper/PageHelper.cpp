/*
 * Runs the helper's side of a web page. Messages from the library arrive through the HelperLink,
 * and OnMessage dispatches them to methods that build the view, set the navigation rules and
 * bridge names, navigate, and answer calls. Embed must come first: until it runs, m_view, m_plug
 * and m_content stay null and most commands do nothing, while SetPolicy and SetNames only store
 * their data for InstallScripts to use later. WebKit signals come back through static callbacks
 * that take the PageHelper as their user data. Page scripts reach the library through the bridge
 * channel: OnCall sends a numbered Call and keeps the reply in m_pending until Reply or the
 * destructor answers it.
 */
#include "PageHelper.h"

#include "BridgeScripts.h"

#include "ui/browser/LocalPages.h"

#include <gtk/gtkx.h>

#include <cstdio>
#include <cstdlib>

namespace BrimbleUI::web {
namespace {

// Script errors forwarded per page load; a page that keeps failing is not worth a flood.
constexpr int kMaxErrorsPerPage = 20;
// Calls the library has not answered yet; more are refused.
constexpr std::size_t kMaxPendingCalls = 256;

// Gives the property's text only when it is a JavaScript string; a missing or non-string property
// gives an empty string. The property value is released in both cases.
std::string StringProperty(JSCValue* object, const char* name) {
    JSCValue* property = jsc_value_object_get_property(object, name);
    std::string text;
    if (property != nullptr && jsc_value_is_string(property)) {
        char* value = jsc_value_to_string(property);
        text = value;
        g_free(value);
    }
    if (property != nullptr) {
        g_object_unref(property);
    }
    return text;
}

bool HasProperty(JSCValue* object, const char* name) {
    return jsc_value_object_has_property(object, name) != FALSE;
}

// Clamps to 1..32767 so a size is never zero or negative. Text that is not a number parses as 0
// and becomes 1: "-5" gives 1, "40000" gives 32767, "abc" gives 1.
int ToInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value < 1 ? 1 : value > 32767 ? 32767 : static_cast<int>(value);
}

std::string SchemeOf(const std::string& address) {
    const std::size_t colon = address.find(':');
    std::string scheme = colon == std::string::npos ? "" : address.substr(0, colon);
    for (char& c : scheme) {
        c = static_cast<char>(g_ascii_tolower(c));
    }
    return scheme;
}

} // namespace

// The closed callback ends gtk_main, so losing the library ends the main loop, and main then
// destroys the helper.
PageHelper::PageHelper(int fd)
    : m_link(
          fd, [this](const WebMessage& message) { OnMessage(message); }, [] { gtk_main_quit(); }) {}

// Each call still waiting is answered with an error so no page script waits on it, and the reply
// and context references taken in OnCall are released. The view is not unreferenced here: it was
// added to the plug in Embed and goes when the plug is destroyed.
PageHelper::~PageHelper() {
    for (auto& entry : m_pending) {
        webkit_script_message_reply_return_error_message(entry.second.reply, "closed");
        webkit_script_message_reply_unref(entry.second.reply);
        g_object_unref(entry.second.context);
    }
    if (m_plug != nullptr) {
        gtk_widget_destroy(m_plug);
    }
    if (m_content != nullptr) {
        g_object_unref(m_content);
    }
    if (m_context != nullptr) {
        g_object_unref(m_context);
    }
}

// Each command checks its field count and, where it needs one, the view. A message with the wrong
// number of fields is dropped, so no field is read past the end.
void PageHelper::OnMessage(const WebMessage& message) {
    const auto& f = message.fields;
    switch (message.kind) {
    case Kind::Embed:
        if (f.size() == 3) {
            Embed(message);
        }
        break;
    case Kind::Policy:
        SetPolicy(message);
        break;
    case Kind::Names:
        SetNames(message);
        break;
    case Kind::Navigate:
        if (f.size() == 1) {
            Navigate(f[0]);
        }
        break;
    case Kind::Back:
        if (m_view != nullptr) {
            webkit_web_view_go_back(m_view);
        }
        break;
    case Kind::Forward:
        if (m_view != nullptr) {
            webkit_web_view_go_forward(m_view);
        }
        break;
    case Kind::Reload:
        if (m_view != nullptr) {
            webkit_web_view_reload(m_view);
        }
        break;
    case Kind::Stop:
        if (m_view != nullptr) {
            webkit_web_view_stop_loading(m_view);
        }
        break;
    case Kind::RunScript:
        if (m_view != nullptr && f.size() == 1) {
            // A null world name runs the script in the page's own world, with no result awaited.
            webkit_web_view_evaluate_javascript(m_view, f[0].c_str(),
                                                static_cast<gssize>(f[0].size()), nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
        }
        break;
    case Kind::Resize:
        if (f.size() == 2) {
            Resize(f[0], f[1]);
        }
        break;
    case Kind::Reply:
        Reply(message);
        break;
    default:
        break; // messages of a newer library are left alone
    }
}

// Only the first Embed acts; a repeat is ignored once m_plug is set. The fields are the window id,
// the width and the height. The content manager and its bridge handler exist before the view is
// created with them, and the scripts are installed before the first load. Ready is sent only after
// the plug is shown and about:blank is requested.
void PageHelper::Embed(const WebMessage& message) {
    if (m_plug != nullptr) {
        return;
    }
    // The id parses as decimal; text that is not a number gives 0.
    const auto xid = static_cast<Window>(std::strtoull(message.fields[0].c_str(), nullptr, 10));
    // Nothing of a page is kept on disk: no cookies, caches or storage outlive the helper.
    m_context = webkit_web_context_new_ephemeral();
    m_content = webkit_user_content_manager_new();
    // The signal detail is the channel name, so only messages posted to kBridgeChannel reach
    // OnBridgeMessage. The registration below makes that channel available to scripts of
    // kRelayWorld.
    g_signal_connect(m_content,
                     (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                     G_CALLBACK(&PageHelper::OnBridgeMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        m_content, kBridgeChannel, kRelayWorld);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    m_view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "settings",
                                     settings, "user-content-manager", m_content, nullptr));
    // The view holds its own reference to the settings, so the one from webkit_settings_new is
    // dropped.
    g_object_unref(settings);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(&PageHelper::OnDecidePolicy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&PageHelper::OnLoadChanged), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(&PageHelper::OnWebProcessGone),
                     this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(&PageHelper::OnPress), this);
    InstallScripts();

    m_plug = gtk_plug_new(xid);
    gtk_window_set_default_size(GTK_WINDOW(m_plug), ToInt(message.fields[1]),
                                ToInt(message.fields[2]));
    gtk_container_add(GTK_CONTAINER(m_plug), GTK_WIDGET(m_view));
    gtk_widget_show_all(m_plug);
    // The library's window does not take part in the embedding protocol, which would map the
    // view: it is shown here, and comes and goes with the library's window from now on.
    gdk_window_show(gtk_widget_get_window(m_plug));
    webkit_web_view_load_uri(m_view, "about:blank");
    m_link.Send(Kind::Ready);
}

// Field 0 is the local folder, and the remaining fields are the allowed origins. The origin list
// is rebuilt from scratch, so an origin left out of a new Policy is dropped. A message without
// fields changes nothing. The scripts are reinstalled because both are built from the origin list.
void PageHelper::SetPolicy(const WebMessage& message) {
    if (message.fields.empty()) {
        return;
    }
    m_folder = message.fields[0];
    m_origins = OriginList();
    for (std::size_t i = 1; i < message.fields.size(); ++i) {
        m_origins.Add(message.fields[i]);
    }
    InstallScripts();
}

// Fields come in name and number pairs. An odd last field is ignored, and a number that is not
// numeric becomes 0 through atoi: {"a","2","b"} gives the one entry ("a", 2). The page already
// shown learns the new names from an announcement run in kRelayWorld.
void PageHelper::SetNames(const WebMessage& message) {
    m_names.clear();
    for (std::size_t i = 0; i + 1 < message.fields.size(); i += 2) {
        m_names.emplace_back(message.fields[i], std::atoi(message.fields[i + 1].c_str()));
    }
    InstallScripts();
    if (m_view != nullptr) {
        const std::string announce = AnnounceNamesScript(m_names);
        webkit_web_view_evaluate_javascript(m_view, announce.c_str(),
                                            static_cast<gssize>(announce.size()), kRelayWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

// Before Embed there is no content manager and nothing is installed; Embed calls this again. All
// scripts are removed first, so repeated calls do not stack copies. The manager keeps its own
// references, so both scripts are unreferenced after they are added.
void PageHelper::InstallScripts() {
    if (m_content == nullptr) {
        return;
    }
    webkit_user_content_manager_remove_all_scripts(m_content);
    const std::string page = PageScript(m_origins.Origins(), m_names);
    const std::string relay = RelayScript(m_origins.Origins());
    WebKitUserScript* pageScript =
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    WebKitUserScript* relayScript = webkit_user_script_new_for_world(
        relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kRelayWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, relayScript);
    webkit_user_content_manager_add_script(m_content, pageScript);
    webkit_user_script_unref(relayScript);
    webkit_user_script_unref(pageScript);
}

bool PageHelper::MayNavigate(const std::string& address) const {
    const std::string scheme = SchemeOf(address);
    if (scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" ||
        scheme == "blob") {
        return true;
    }
    if (scheme != "file" || m_folder.empty()) {
        return false;
    }
    const auto path = FilePathOf(address);
    return path && InsideFolder(*path, m_folder).has_value();
}

// A refused address is reported back as Refused and the view keeps its page.
void PageHelper::Navigate(const std::string& address) {
    if (m_view == nullptr) {
        return;
    }
    // The rules hold for what the library asks too, so that they hold in one place.
    if (!MayNavigate(address)) {
        m_link.Send(Kind::Refused, {address});
        return;
    }
    webkit_web_view_load_uri(m_view, address.c_str());
}

// Before Embed there is no plug and the size is dropped; both sides go through ToInt's clamp.
void PageHelper::Resize(const std::string& width, const std::string& height) {
    if (m_plug == nullptr) {
        return;
    }
    // The plug's size is its embedder's to set; the library's window does not speak the
    // embedding protocol, so the helper sets it on the library's behalf and GTK follows.
    gdk_window_resize(gtk_widget_get_window(m_plug), ToInt(width), ToInt(height));
}

// Returning FALSE lets the click still reach the page. The error trap keeps an X error from the
// focus change away from GDK's default error handling.
gboolean PageHelper::OnPress(GtkWidget* /*view*/, GdkEvent* /*event*/, gpointer self) {
    // Nobody hands the keyboard to an embedded window without the embedding protocol: a click
    // into the page takes it, as a click into any window would.
    auto* helper = static_cast<PageHelper*>(self);
    GdkWindow* window = gtk_widget_get_window(helper->m_plug);
    if (window != nullptr) {
        gdk_x11_display_error_trap_push(gdk_window_get_display(window));
        XSetInputFocus(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), RevertToParent,
                       gdk_x11_get_server_time(window));
        gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
    }
    gtk_widget_grab_focus(GTK_WIDGET(helper->m_view));
    return FALSE;
}

// Only navigation and new-window decisions are checked; any other decision returns FALSE and is
// left to WebKit. A refused request is ignored and reported as Refused.
gboolean PageHelper::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
    auto* helper = static_cast<PageHelper*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI becomes an empty address, which has no scheme and is refused.
    const std::string address = uri != nullptr ? uri : "";
    if (!helper->MayNavigate(address)) {
        webkit_policy_decision_ignore(decision);
        helper->m_link.Send(Kind::Refused, {address});
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // There is one page window: what a page opens in a new one is shown in it instead.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_uri(view, address.c_str());
        return TRUE;
    }
    return FALSE;
}

// The error count resets when a new page commits, so kMaxErrorsPerPage counts per document. Loaded
// carries the view's address once the load finishes.
void PageHelper::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* helper = static_cast<PageHelper*>(self);
    if (event == WEBKIT_LOAD_COMMITTED) {
        helper->m_errorsThisPage = 0;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        helper->m_link.Send(Kind::Loaded, {uri != nullptr ? uri : ""});
    }
}

// Sent in the same four-field shape as a script error, with line and column "0", so the library
// handles both alike.
void PageHelper::OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer self) {
    auto* helper = static_cast<PageHelper*>(self);
    helper->m_link.Send(
        Kind::ScriptError,
        {reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page's process ran out of memory"
                                                            : "the page's process ended",
         webkit_web_view_get_uri(view) != nullptr ? webkit_web_view_get_uri(view) : "", "0", "0"});
}

bool PageHelper::PageMayCall(const std::string& claimedOrigin, std::string& address) const {
    // Who the page is comes from the view, not from what a script says: a call that claims
    // another origin than the page shown (a page that went meanwhile) is refused too.
    const char* uri = webkit_web_view_get_uri(m_view);
    address = uri != nullptr ? uri : "";
    const std::string origin = OriginOf(address);
    if (origin.empty() || origin != claimedOrigin || !m_origins.Contains(origin)) {
        return false;
    }
    if (origin == "file://") {
        const auto path = FilePathOf(address);
        return path && !m_folder.empty() && InsideFolder(*path, m_folder).has_value();
    }
    return true;
}

// A value that is not an object is refused. An object with an "error" property is a script error
// report, and any other object is a call.
gboolean PageHelper::OnBridgeMessage(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self) {
    auto* helper = static_cast<PageHelper*>(self);
    if (!jsc_value_is_object(value)) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    if (HasProperty(value, "error")) {
        helper->OnScriptError(value);
        return TRUE;
    }
    helper->OnCall(value, reply);
    return TRUE;
}

// The count rises before the check, so the 21st and later errors of a page are dropped until the
// next commit. The fields sent are message, address, line and column.
void PageHelper::OnScriptError(JSCValue* value) {
    if (++m_errorsThisPage > kMaxErrorsPerPage) {
        return;
    }
    JSCValue* line = jsc_value_object_get_property(value, "line");
    JSCValue* column = jsc_value_object_get_property(value, "column");
    m_link.Send(Kind::ScriptError,
                {StringProperty(value, "error"), StringProperty(value, "address"),
                 std::to_string(jsc_value_to_int32(line)),
                 std::to_string(jsc_value_to_int32(column))});
    g_object_unref(line);
    g_object_unref(column);
}

// A Call carries number, origin, address and name, then the argument strings. Arguments are taken
// in pairs, and an odd trailing element is dropped: ["k","v","x"] sends "k","v". Beyond 256
// waiting calls, a new one is answered "busy".
void PageHelper::OnCall(JSCValue* value, WebKitScriptMessageReply* reply) {
    std::string address;
    if (!PageMayCall(StringProperty(value, "origin"), address)) {
        webkit_script_message_reply_return_error_message(reply, "refused");
        return;
    }
    if (m_pending.size() >= kMaxPendingCalls) {
        webkit_script_message_reply_return_error_message(reply, "busy");
        return;
    }
    // The number is taken before sending, so a failed send skips it; numbers are never reused.
    const unsigned long number = m_nextCall++;
    std::vector<std::string> fields = {std::to_string(number), OriginOf(address), address,
                                       StringProperty(value, "name")};
    JSCValue* args = jsc_value_object_get_property(value, "args");
    if (args != nullptr && jsc_value_is_array(args)) {
        JSCValue* length = jsc_value_object_get_property(args, "length");
        const int count = jsc_value_to_int32(length);
        g_object_unref(length);
        for (int i = 0; i + 1 < count; i += 2) {
            for (int j = i; j < i + 2; ++j) {
                JSCValue* item =
                    jsc_value_object_get_property_at_index(args, static_cast<guint>(j));
                char* text = jsc_value_to_string(item);
                fields.emplace_back(text != nullptr ? text : "");
                g_free(text);
                g_object_unref(item);
            }
        }
    }
    if (args != nullptr) {
        g_object_unref(args);
    }
    if (!m_link.Send(Kind::Call, std::move(fields))) {
        webkit_script_message_reply_return_error_message(reply, "closed");
        return;
    }
    // The reply and the page's context are referenced only after a successful send, so Reply can
    // later build the answer in that page's context.
    m_pending[number] = PendingCall{webkit_script_message_reply_ref(reply),
                                    JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
}

// Fields are the call number, then "value" with a type and a text, or anything else with an
// optional message. Numbers unknown here, whether already answered or never issued, are ignored.
// The entry is removed before answering, so each reply is answered once. {"7","value","json","{}"}
// resolves call 7 with {type:"json", text:"{}"}; {"7","error"} rejects it with "failed".
void PageHelper::Reply(const WebMessage& message) {
    const auto& f = message.fields;
    if (f.size() < 2) {
        return;
    }
    const auto entry = m_pending.find(std::strtoul(f[0].c_str(), nullptr, 10));
    if (entry == m_pending.end()) {
        return;
    }
    const PendingCall call = entry->second;
    m_pending.erase(entry);
    if (f[1] == "value" && f.size() == 4) {
        JSCValue* answer = jsc_value_new_object(call.context, nullptr, nullptr);
        JSCValue* type = jsc_value_new_string(call.context, f[2].c_str());
        JSCValue* text = jsc_value_new_string(call.context, f[3].c_str());
        jsc_value_object_set_property(answer, "type", type);
        jsc_value_object_set_property(answer, "text", text);
        webkit_script_message_reply_return_value(call.reply, answer);
        g_object_unref(text);
        g_object_unref(type);
        g_object_unref(answer);
    } else {
        webkit_script_message_reply_return_error_message(call.reply,
                                                         f.size() >= 3 ? f[2].c_str() : "failed");
    }
    webkit_script_message_reply_unref(call.reply);
    g_object_unref(call.context);
}

} // namespace BrimbleUI::web
