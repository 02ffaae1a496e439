#pragma once

// Window-system messages the library sends to its own host windows, and what they carry.

#include "BrimbleUI/BrimbleTypes.h"

#include <cstdint>
#include <functional>

namespace BrimbleUI {

class CWndKernel;

// Carries a node message through the host window (wParam = MessageRecord*, lParam = 1 when
// posted): the way other threads reach a node, and the way nodes send to each other.
constexpr std::uint32_t kMarshalMessage = 0x7E8;
// Runs a node operation asked for on another thread on the UI thread
// (wParam = std::function<void()>*).
constexpr std::uint32_t kInvokeMessage = 0x7E9;

// A node message (MessageRecord::message) that is not delivered: the dispatcher destroys the node
// instead. Posted by Destroy called off the UI thread.
constexpr std::uint32_t kDestroyNodeRequest = 0x7EA;

struct MessageRecord {
    CWndKernel* node;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

using UiCall = std::function<void()>;

// The host's own timers; node timers start at 1000.
constexpr std::uintptr_t kRepaintTimer = 800;
constexpr std::uintptr_t kCaretTimer = 801;
constexpr unsigned kFirstNodeTimer = 1000;
constexpr unsigned kRepaintDelayMs = 10;
constexpr unsigned kCaretBlinkMs = 500;

} // namespace BrimbleUI
