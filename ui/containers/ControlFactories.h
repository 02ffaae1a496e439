#pragma once

#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

namespace BrimbleUI {

using ControlFactory = IWindow* (*)(IWindow* parent, IXmlWndRes* res, IXmlNode* element);

// The factory of a control element of a definition's "Controls" (names matched exactly); null for
// elements that make no control.
ControlFactory FindControlFactory(const char16_t* element);

} // namespace BrimbleUI
