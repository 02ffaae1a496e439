#pragma once

#include "BrimbleUI/BrimbleTypes.h"

namespace BrimbleUI {

class CWndKernel;

// Makes the node object of one window class.
using WndFactory = CWndKernel* (*)();

// Controls register the class they implement; plain nodes (UIWC_WINDOW) are always known.
// Registration happens during start-up, before any window is created.
bool RegisterWndClass(WndClass cls, WndFactory factory);
// A new node of that class (one reference), or null for a class nobody registered.
CWndKernel* CreateNodeOfClass(WndClass cls);

} // namespace BrimbleUI
