/*
 * Writes a JSON snapshot of a window tree to the file named by BRIMBLE_DUMP_TREE. AppendNode walks
 * the tree depth-first into one string, indenting two spaces per level. AppendJsonString escapes
 * texts, and AppendRect writes rectangles as four numbers. The finished string goes to a ".part"
 * file that is then renamed onto the target path.
 */
#include "ui/containers/WindowTreeDump.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/WndKernel.h"
#include "ui/platform/Utf16.h"
#include "ui/resources/UiLog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace BrimbleUI {

namespace {

void AppendJsonString(std::string& out, const std::u16string& text) {
    out += '"';
    for (const char c : Utf16ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendRect(std::string& out, const char* key, const RECT& rect) {
    out += "\"" + std::string(key) + "\":[" + std::to_string(rect.left) + "," +
           std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + "]";
}

void AppendNode(std::string& out, CWndKernel* node, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += indent + "{\"name\":";
    AppendJsonString(out, node->GetName());
    out += ",\"class\":" + std::to_string(node->ClassId()) + ",";
    AppendRect(out, "rect", node->Rect());
    RECT screen{};
    node->GetWindowRect(&screen);
    out += ",";
    AppendRect(out, "screen", screen);
    out += std::string(",\"visible\":") + (node->IsWindowVisible() != 0 ? "true" : "false");
    out += std::string(",\"enabled\":") + (node->IsEnabled() ? "true" : "false");
    // The text is fetched in two steps: its length, then a buffer one longer to hold the
    // terminator. The buffer is cut to the count that UIM_GETTEXT returns.
    const auto length = static_cast<size_t>(node->DefaultProcessMessage(UIM_GETTEXTLENGTH, 0, 0));
    std::u16string text(length + 1, u'\0');
    text.resize(static_cast<size_t>(node->DefaultProcessMessage(
        UIM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    out += ",\"text\":";
    AppendJsonString(out, text);
    out += ",\"children\":[";
    const auto& children = node->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        // A comma goes only between children, each child on its own line.
        out += i == 0 ? "\n" : ",\n";
        AppendNode(out, children[i], depth + 1);
    }
    // A leaf closes as "[]}" on its own line; otherwise the bracket goes on a new line at the
    // node's indentation.
    out += children.empty() ? "]}" : "\n" + indent + "]}";
}

} // namespace

void DumpWindowTreeIfAsked(IWindow* root) {
    const char* path = std::getenv("BRIMBLE_DUMP_TREE");
    CWndKernel* node = AsKernel(root);
    // An empty variable counts as unset, and so does a root that is not a kernel window.
    if (path == nullptr || *path == '\0' || node == nullptr) {
        return;
    }
    std::string json;
    AppendNode(json, node, 0);
    json += "\n";
    // Written aside and renamed, so that a reader never sees half a tree.
    const std::string temporary = std::string(path) + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << json;
        if (!file) {
            UiLog("cannot write the window tree to \"%s\"", temporary.c_str());
            return;
        }
    }
    // When the rename fails it is logged and the ".part" file is left in place.
    if (std::rename(temporary.c_str(), path) != 0) {
        UiLog("cannot write the window tree to \"%s\"", path);
    }
}

} // namespace BrimbleUI
