#pragma once

#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

namespace BrimbleUI {

class CWndKernel;

using ControlFactory = IWindow* (*)(IWindow* parent, IXmlWndRes* res, IXmlNode* element);

// One kind of control: the element that makes it under a definition's "Controls", its window
// class, how a bare node of that class is made (CWindow::Create, CreateWnd) and how a control is
// made from its XML element.
struct ControlClass {
    const char16_t* element;
    WndClass cls;
    CWndKernel* (*makeNode)();
    ControlFactory fromXml;
};

// The control of an element name (matched exactly), or null for elements that make no control.
const ControlClass* FindControlClass(const char16_t* element);

} // namespace BrimbleUI
