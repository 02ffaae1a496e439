#pragma once

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleWindow.h"

#include "ui/controls/ControlXml.h"

#include <cstdint>

namespace BrimbleUI {

class CWndKernel;

// True while a skin change runs: factories re-skin existing controls instead of making new ones.
bool SkinChangeRunning();

// Where a control without parent lives: a window of its own, or a floating pop-up window.
enum class TopLevel { Window, Popup };

// When a factory takes the parent's existing child of the same name instead of making one.
enum class Reuse {
    // During a skin change (buttons, statics, progress bars).
    OnSkinChange,
    // Always; during a skin change nothing new is made (pictures).
    Always,
};

// The window of a control being made from XML: the parent's child of that name and class when
// `reuse` says so (its style replaced), otherwise a new node of `cls` without owner filter,
// placed by `range` relative to the parent (the screen without parent) or at (0, 0, 1, 1) without
// range. Null when there is none.
CWndKernel* PlaceControl(IWindow* parent, WndClass cls, std::uint32_t style, const char16_t* name,
                         IRange* range, Reuse reuse, TopLevel topLevel = TopLevel::Window);

// The start every control factory shares: the control's window placed by PlaceControl from the
// first "Range" along the XML's template chain, which is then handed to it (UIM_SETRANGE). Null
// when there is no window.
CWndKernel* PlaceControl(IWindow* parent, const ControlXml& xml, WndClass cls, std::uint32_t style,
                         Reuse reuse, TopLevel topLevel = TopLevel::Window);

// Resizes a control that fits its content, keeping its place; when it has a range and a parent,
// the range takes the new size and the parent lays out its children again, so that controls
// anchored to this one follow. Sizes are kept within what a window can have.
void FitControlSize(CWndKernel& control, IRange* range, long long width, long long height);

} // namespace BrimbleUI
