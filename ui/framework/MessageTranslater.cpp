#include "ui/framework/MessageTranslater.h"

#include "ui/framework/HostMessages.h"

namespace BrimbleUI {

namespace {

// Library numbers of the renumbered system messages.
constexpr std::uint32_t kLibraryEnable = 0x09;
constexpr std::uint32_t kLibraryPaint = 0x0A;
constexpr std::uint32_t kLibraryClose = 0x0B;
constexpr std::uint32_t kLibraryTimer = 0x112;
constexpr std::uint32_t kLibraryDispatch = 0x300;

bool KeepsItsNumber(std::uint32_t message) {
    switch (message) {
    case 0x01:  // create
    case 0x02:  // destroy
    case 0x03:  // move
    case 0x05:  // size
    case 0x06:  // activate
    case 0x07:  // set focus
    case 0x08:  // kill focus
    case 0x233: // dropped files
        return true;
    default:
        break;
    }
    return (message >= 0x100 && message <= 0x107) || message == 0x109 ||
           (message >= 0x200 && message <= 0x20A);
}

} // namespace

int CMessageTranslater::Translate(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                  std::uint32_t& outMessage, WPARAM& outWParam, LPARAM& outLParam) {
    std::uint32_t translated = 0;
    if (KeepsItsNumber(message)) {
        translated = message;
    } else if (message == 0x0A) {
        translated = kLibraryEnable;
    } else if (message == 0x0F) {
        translated = kLibraryPaint;
    } else if (message == 0x10) {
        translated = kLibraryClose;
    } else if (message == 0x113) {
        translated = kLibraryTimer;
    } else if (message == kMarshalMessage) {
        translated = kLibraryDispatch;
    } else {
        return 0;
    }
    outMessage = translated;
    outWParam = wParam;
    outLParam = lParam;
    return 1;
}

} // namespace BrimbleUI
