// CContainer: a window built from a definition of a skin XML file, with its controls.

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleContainer.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/containers/WindowTreeDump.h"
#include "ui/controls/ControlRegistry.h"
#include "ui/controls/StyleWords.h"
#include "ui/platform/Utf16.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/UiLog.h"

#include <algorithm>
#include <string_view>

namespace BrimbleUI {

namespace {

// Window coordinates travel in 16 bits.
constexpr int kLargestSize = 32767;

CResMgr& ResourceManager() {
    return *static_cast<CResMgr*>(CBrimbleApp::Instance().ResourceMgr());
}

// A null text becomes an empty string, so log lines can print missing names.
std::string Utf8(const char16_t* text) {
    return text != nullptr ? Utf16ToUtf8(text) : std::string();
}

} // namespace

// Range and background are shared with the other container. Copy is called on each, and
// ReleaseResources later calls Destroy, so each container pairs one Copy with one Destroy.
CContainer::CContainer(const CContainer& other)
    : CWindow(other), m_range(other.m_range), m_background(other.m_background),
      m_minWidth(other.m_minWidth), m_minHeight(other.m_minHeight), m_xmlFile(other.m_xmlFile),
      m_kind(other.m_kind), m_parent(other.m_parent) {
    if (m_range != nullptr) {
        m_range->Copy();
    }
    if (m_background != nullptr) {
        m_background->Copy();
    }
}

// The other's objects get Copy before this container's are released. When both containers share an
// object, it gets Copy and then Destroy, which balance, instead of Destroy first.
CContainer& CContainer::operator=(const CContainer& other) {
    if (this == &other) {
        return *this;
    }
    if (other.m_range != nullptr) {
        other.m_range->Copy();
    }
    if (other.m_background != nullptr) {
        other.m_background->Copy();
    }
    ReleaseResources();
    CWindow::operator=(other);
    m_range = other.m_range;
    m_background = other.m_background;
    m_minWidth = other.m_minWidth;
    m_minHeight = other.m_minHeight;
    m_xmlFile = other.m_xmlFile;
    m_kind = other.m_kind;
    m_parent = other.m_parent;
    return *this;
}

CContainer::~CContainer() {
    ReleaseResources();
    // A container that goes before its window is no longer one of the program's windows.
    CBrimbleApp::Instance().RemoveWindow(this);
}

// The pointers are nulled, so a second call does nothing.
void CContainer::ReleaseResources() {
    if (m_range != nullptr) {
        m_range->Destroy();
        m_range = nullptr;
    }
    if (m_background != nullptr) {
        m_background->Destroy();
        m_background = nullptr;
    }
}

// Only WM_DESTROY is handled; any other message returns 0 and leaves handled as it was.
LRESULT CContainer::ProcessMessage(std::uint32_t message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                   int& handled) {
    if (message == WM_DESTROY) {
        OnDestroy();
        handled = 1;
        return 1;
    }
    return 0;
}

// Clearing m_pWnd is what sendWhileOpen in Create checks to see that the program closed the
// window.
void CContainer::OnDestroy() {
    if (m_range != nullptr) {
        m_range->Destroy();
        m_range = nullptr;
    }
    m_pWnd = nullptr;
    CBrimbleApp::Instance().RemoveWindow(this);
}

// Returning 0 here would make Create destroy the window and fail.
int CContainer::OnChildControlsCreated(IWindow* /*node*/) {
    return 1;
}

unsigned long CContainer::TranslateWndStyle(const char16_t* words) {
    return WindowStyleBits(words);
}

// Each top-level parse starts with an empty visited list, so the loop check covers only one
// template chain.
int CContainer::ParserFrame(IXmlWndRes* res, const char16_t* kind, const char16_t* name,
                            unsigned long& style, std::vector<IXmlNode*>* controls) {
    std::vector<IXmlNode*> visited;
    return ParseDefinition(res, kind, name, style, controls, visited);
}

// The definition's own children are read first, then its template's. A template's Background,
// Range, MinWidth or MinHeight therefore replace the definition's, style bits from both are ORed,
// and controls from both are gathered, the definition's first. visited stops chains such as A to B
// to A. A failure partway keeps whatever was already loaded.
int CContainer::ParseDefinition(IXmlWndRes* res, const char16_t* kind, const char16_t* name,
                                unsigned long& style, std::vector<IXmlNode*>* controls,
                                std::vector<IXmlNode*>& visited) {
    IXmlNode* definition = res->FindNode(kind, name);
    if (definition == nullptr) {
        UiLog("no %s \"%s\"", Utf8(kind).c_str(), Utf8(name).c_str());
        return 0;
    }
    if (std::find(visited.begin(), visited.end(), definition) != visited.end()) {
        UiLog("the templates of %s \"%s\" form a loop", Utf8(kind).c_str(), Utf8(name).c_str());
        return 0;
    }
    visited.push_back(definition);
    const char16_t* words = definition->GetAttribute(u"style", u"");
    if (*words != u'\0') {
        style |= TranslateWndStyle(words);
    }
    for (IXmlNode* child = definition->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        const std::u16string_view element = child->GetName();
        if (element == u"Background") {
            if (m_background != nullptr) {
                m_background->Destroy();
            }
            m_background = LoadBackground(res, child);
        } else if (element == u"Range") {
            if (m_range != nullptr) {
                m_range->Destroy();
            }
            m_range = LoadRange(res, child);
        } else if (element == u"MinWidth") {
            m_minWidth = std::clamp(child->GetAttributeInt(u"cx", 0), 0, kLargestSize);
        } else if (element == u"MinHeight") {
            m_minHeight = std::clamp(child->GetAttributeInt(u"cy", 0), 0, kLargestSize);
        } else if (element == u"Controls" && controls != nullptr) {
            for (IXmlNode* control = child->GetFirstChild(); control != nullptr;
                 control = control->GetNextSibling()) {
                controls->push_back(control);
            }
        }
    }
    const char16_t* base = definition->GetAttribute(u"template", u"");
    if (*base != u'\0') {
        return ParseDefinition(res, kind, base, style, controls, visited);
    }
    return 1;
}

// The resource file is held only while the window is built. File, kind and parent are recorded
// only on success, for ChangeSkin to create the window again.
int CContainer::Create(CWindow* parent, const RECT* rect, const char16_t* xmlFile,
                       const char16_t* kind, const char16_t* name, IWindow* owner) {
    IXmlWndRes* res = xmlFile != nullptr ? ResourceManager().LoadXmlWndRes(xmlFile) : nullptr;
    if (res == nullptr) {
        UiLog("cannot read the skin file \"%s\"", Utf8(xmlFile).c_str());
        return 0;
    }
    const int created = Create(parent, rect, res, kind, name, owner);
    res->Release();
    if (created != 0) {
        m_xmlFile = xmlFile;
        m_kind = kind;
        m_parent = parent;
    }
    return created;
}

// The minimum sizes reset so that a reload without MinWidth or MinHeight does not keep old values.
int CContainer::Create(CWindow* parent, const RECT* rect, IXmlWndRes* res, const char16_t* kind,
                       const char16_t* name, IWindow* owner) {
    if (res == nullptr || kind == nullptr || name == nullptr) {
        return 0;
    }
    m_minWidth = 0;
    m_minHeight = 0;
    unsigned long style = 0;
    std::vector<IXmlNode*> controls;
    if (ParserFrame(res, kind, name, style, &controls) == 0) {
        return 0;
    }
    IWindow* parentNode = parent != nullptr ? parent->m_pWnd : nullptr;
    // A rect passed in overrides the range's rect; with neither, the window starts at 1 by 1.
    RECT placed{0, 0, 1, 1};
    if (m_range != nullptr) {
        m_range->GetRect(parentNode, &placed);
    }
    if (rect != nullptr) {
        placed = *rect;
    }
    // A skin change keeps the window and its controls; they only take the new looks. A
    // definition without range leaves the window its size.
    if (ResourceManager().IsReloading() && m_pWnd != nullptr) {
        // Only a top-level window is resized; a child keeps the size its parent gives it.
        if (m_pWnd->GetParent() == nullptr && (m_range != nullptr || rect != nullptr)) {
            m_pWnd->SetWindowPos(nullptr, 0, 0, RectWidth(placed), RectHeight(placed),
                                 UISWP_NOMOVE | UISWP_NOZORDER);
        }
    } else {
        if (CWindow::Create(parent, style, name, &placed, UIWC_WINDOW, owner) == 0) {
            UiLog("cannot create the window of %s \"%s\"", Utf8(kind).c_str(), Utf8(name).c_str());
            return 0;
        }
        if (parent == nullptr) {
            CBrimbleApp::Instance().AddWindow(this);
        }
    }
    if (m_background != nullptr) {
        // The background is handed to the window and forgotten here, so ReleaseResources does not
        // Destroy it.
        m_pWnd->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(m_background));
        m_background = nullptr;
    }
    for (IXmlNode* control : controls) {
        // Elements with no registered control class are skipped.
        if (const ControlClass* controlClass = FindControlClass(control->GetName())) {
            controlClass->fromXml(m_pWnd, res, control);
        }
    }
    // The program sees these first and may close the window meanwhile.
    const auto sendWhileOpen = [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
        if (m_pWnd != nullptr) {
            m_pWnd->SendMessageW(message, wParam, lParam);
        }
        return m_pWnd != nullptr;
    };
    // The sends short-circuit: if the window closes during one of them, the rest are not sent and
    // Create returns 0.
    if (!sendWhileOpen(UIM_SETMINSIZE, static_cast<WPARAM>(m_minWidth), m_minHeight) ||
        !sendWhileOpen(WM_SIZE, 0, 0) || !sendWhileOpen(UIM_INITIALIZED, 0, 0)) {
        return 0;
    }
    if (OnChildControlsCreated(m_pWnd) == 0) {
        CWindow::Destroy();
        return 0;
    }
    DumpWindowTreeIfAsked(m_pWnd);
    return 1;
}

// The new name is joined to the folder of the current skin file: "/skins/a.zip" and "b.zip" give
// "/skins/b.zip". A current file without a slash leaves the name as given. Fails when the
// container was never created from a file.
int CContainer::ChangeSkin(const char16_t* skinFile) {
    if (skinFile == nullptr || m_pWnd == nullptr || m_xmlFile.empty()) {
        return 0;
    }
    // The new package lies in the folder of the current one.
    const std::u16string current = ResourceManager().GetSkinFile();
    const size_t slash = current.find_last_of(u'/');
    const std::u16string package =
        (slash == std::u16string::npos ? std::u16string() : current.substr(0, slash + 1)) +
        skinFile;
    ResourceManager().SetSkinFile(package.c_str(), 1);
    const std::u16string name = m_pWnd->GetName();
    // Copies are passed so the pointers stay valid while Create reassigns m_xmlFile and m_kind.
    const std::u16string xmlFile = m_xmlFile;
    const std::u16string kind = m_kind;
    return Create(m_parent, nullptr, xmlFile.c_str(), kind.c_str(), name.c_str(), nullptr);
}

} // namespace BrimbleUI
