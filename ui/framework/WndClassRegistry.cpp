/*
 * Maps window classes to factory functions in a map built on first use, which already knows the
 * plain node class. Registering a class twice keeps the first factory and reports false.
 */
#include "ui/framework/WndClassRegistry.h"

#include "ui/framework/WndKernel.h"

#include <map>

namespace BrimbleUI {

namespace {

std::map<WndClass, WndFactory>& Factories() {
    static std::map<WndClass, WndFactory> factories{
        {UIWC_WINDOW, []() -> CWndKernel* { return new CWndKernel; }}};
    return factories;
}

} // namespace

bool RegisterWndClass(WndClass cls, WndFactory factory) {
    return Factories().emplace(cls, factory).second;
}

CWndKernel* CreateNodeOfClass(WndClass cls) {
    const auto found = Factories().find(cls);
    return found != Factories().end() ? found->second() : nullptr;
}

} // namespace BrimbleUI
