#pragma once

#include "BrimbleUI/BrimbleApp.h"

namespace BrimbleUI {

// Maps window-system messages to library messages: most keep their number, a few are
// renumbered, the rest mean nothing to the nodes.
class CMessageTranslater final : public IMessageTranslater {
public:
    int Translate(std::uint32_t message, WPARAM wParam, LPARAM lParam, std::uint32_t& outMessage,
                  WPARAM& outWParam, LPARAM& outLParam) override;
    ~CMessageTranslater() override = default;
};

} // namespace BrimbleUI
