// CBrimbleApp::LoadMenuW and LoadToolTip: pop-ups made from a skin's definitions.

#include "BrimbleUI/BrimbleApp.h"

#include "ui/controls/BalloonToolTip.h"
#include "ui/controls/BrimbleMenu.h"

namespace BrimbleUI {

namespace {

// The definition of that kind and name in the XML file, read by `load`.
template <typename Load>
auto LoadDefinition(const char16_t* xmlFile, const char16_t* kind, const char16_t* name, Load load)
    -> decltype(load(nullptr, nullptr)) {
    // Without a file or a name, nothing is loaded.
    if (xmlFile == nullptr || name == nullptr) {
        return nullptr;
    }
    IXmlWndRes* res = CBrimbleApp::Instance().ResourceMgr()->LoadXmlWndRes(xmlFile);
    if (res == nullptr) {
        return nullptr;
    }
    IXmlNode* element = res->FindNode(kind, name);
    // When the definition is missing, `load` is not called and the result is null.
    auto loaded = element != nullptr ? load(res, element) : nullptr;
    // The resource is released after `load` has run, whether or not the definition was found.
    res->Release();
    return loaded;
}

} // namespace

IMenu* CBrimbleApp::LoadMenuW(const char16_t* xmlFile, const char16_t* menuName) {
    const std::shared_ptr<MenuInfo> info = LoadDefinition(xmlFile, u"Menu", menuName, LoadMenuInfo);
    // A null MenuInfo, from a missing file or definition, gives no menu object.
    return info != nullptr ? new CBrimbleMenu(info) : nullptr;
}

IBalloonToolTipTemplate* CBrimbleApp::LoadToolTip(const char16_t* xmlFile,
                                                  const char16_t* templateName) {
    const std::shared_ptr<ToolTipTemplate> tip =
        LoadDefinition(xmlFile, u"ToolTipTemplate", templateName, LoadToolTipTemplate);
    // Only a template that loaded becomes a tool tip object.
    return tip != nullptr ? new CBrimbleBalloonToolTip(tip) : nullptr;
}

} // namespace BrimbleUI
