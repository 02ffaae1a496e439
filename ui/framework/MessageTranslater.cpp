/*
 * Maps window-system message numbers to library message numbers. A fixed set of messages keeps its
 * number, a few get library numbers, and everything else is rejected with 0, so no node sees it.
 * wParam and lParam are copied through unchanged.
 */
#include "ui/framework/MessageTranslater.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/HostMessages.h"
#include "ui/platform/SystemMessages.h"

namespace BrimbleUI {

namespace {

// The library's number of the system's close request; the host handles the request itself.
constexpr std::uint32_t kLibraryCloseRequest = 0x0B;

bool KeepsItsNumber(std::uint32_t message) {
    switch (message) {
    case ws::WM_CREATE:
    case ws::WM_DESTROY:
    case ws::WM_MOVE:
    case ws::WM_SIZE:
    case ws::WM_ACTIVATE:
    case ws::WM_SETFOCUS:
    case ws::WM_KILLFOCUS:
    case ws::WM_DROPFILES:
        return true;
    default:
        break;
    }
    // The key range stops at WM_SYSDEADCHAR, with WM_KEYLAST added on its own, so the key messages
    // between them are rejected.
    return (message >= ws::WM_KEYFIRST && message <= ws::WM_SYSDEADCHAR) ||
           message == ws::WM_KEYLAST ||
           (message >= ws::WM_MOUSEFIRST && message <= ws::WM_MOUSELAST);
}

} // namespace

int CMessageTranslater::Translate(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                  std::uint32_t& outMessage, WPARAM& outWParam, LPARAM& outLParam) {
    std::uint32_t translated = 0;
    if (KeepsItsNumber(message)) {
        translated = message;
    } else if (message == ws::WM_ENABLE) {
        translated = UIM_ENABLE;
    } else if (message == ws::WM_PAINT) {
        translated = UIM_PAINT;
    } else if (message == ws::WM_CLOSE) {
        translated = kLibraryCloseRequest;
    } else if (message == ws::WM_TIMER) {
        translated = UIM_TIMER;
    } else if (message == kMarshalMessage) {
        // The host's marshalled node messages become UIM_DISPATCH, which the host's Dispatch
        // handles before it checks for a root.
        translated = UIM_DISPATCH;
    } else {
        // On rejection the output parameters are left untouched.
        return 0;
    }
    outMessage = translated;
    outWParam = wParam;
    outLParam = lParam;
    return 1;
}

} // namespace BrimbleUI
