#pragma once

// Containers and dialogs: windows built from a "Frame" definition of a skin XML file, with all
// the controls it lists. A program derives its dialog from CDialog and handles the controls'
// notifications in its override of ProcessMessage.

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimblePopups.h"
#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BrimbleUI {

class BRIMBLE_API CContainer : public CWindow {
public:
    CContainer() = default;
    // Copies share the window; each holds its own references to the range and background.
    CContainer(const CContainer& other);
    CContainer& operator=(const CContainer& other);

    // WM_DESTROY: forgets the window and leaves the application's window set (handled).
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;
    // Does not destroy the window; it only stops being the window's owner filter.
    ~CContainer() override;
    // Builds the window again from the package `skinFile` next to the current one: the window
    // and its controls stay and take the new looks. Nonzero on success.
    int ChangeSkin(const char16_t* skinFile) override;
    // Called once every control exists; returning 0 destroys the window and fails Create.
    virtual int OnChildControlsCreated(IWindow* node);

    // Creates the window from the definition `name` of kind `kind` (normally "Frame") in the
    // skin XML file `xmlFile`, a child of `parent` or, without parent, a top-level window. The
    // definition's range places it unless `rect` is given. Nonzero on success; on failure no
    // window exists.
    int Create(CWindow* parent, const RECT* rect, const char16_t* xmlFile, const char16_t* kind,
               const char16_t* name, IWindow* owner);
    // The same from a resource set the caller keeps.
    int Create(CWindow* parent, const RECT* rect, IXmlWndRes* res, const char16_t* kind,
               const char16_t* name, IWindow* owner);

protected:
    // Reads the definition (and the templates it names) into the range, background and minimum
    // size, ORs its style words into `style` and appends its control elements to `controls`.
    // Zero when the definition or a template is missing or the templates form a loop.
    int ParserFrame(IXmlWndRes* res, const char16_t* kind, const char16_t* name,
                    unsigned long& style, std::vector<IXmlNode*>* controls);
    // Comma-separated window style words ("NoAppWnd", "TopMost", ...), matched ignoring case.
    unsigned long TranslateWndStyle(const char16_t* words);
    // The clean-up of WM_DESTROY.
    void OnDestroy();

    IRange* m_range = nullptr;
    // The definition's background until it is handed to the window.
    IBackground* m_background = nullptr;
    int m_minWidth = 0;
    int m_minHeight = 0;
    std::u16string m_xmlFile;
    std::u16string m_kind;
    CWindow* m_parent = nullptr;

private:
    int ParseDefinition(IXmlWndRes* res, const char16_t* kind, const char16_t* name,
                        unsigned long& style, std::vector<IXmlNode*>* controls,
                        std::vector<IXmlNode*>& visited);
    void ReleaseResources();
};

// A container with the behaviour of a dialog window: the controls "Close" and "Min" close and
// minimise it, its caption (and, with the "Resizing" style, its borders) drag and size it, and
// it keeps the page count of a page-turner control.
class BRIMBLE_API CDialog : public CContainer {
public:
    CDialog() = default;
    // Copies share the window, not the menu.
    CDialog(const CDialog& other);
    CDialog& operator=(const CDialog& other);
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;
    // Destroys the dialog's menu, not its window.
    ~CDialog() override;

    unsigned CurPageIndex() const { return m_curPage; }
    unsigned TotalPage() const;
    void ToPrevPage();
    void ToNextPage();

protected:
    // Hit-test code (HTCLIENT, HTCAPTION, HTLEFT...) of a point in the root's client area.
    unsigned HitTest(POINT point);
    void OnClose();
    void OnMin();
    // Shows the host window with a system show command and tells the root (UIM_SHOWSTATE).
    void Show(int cmdShow);
    HWND GetHwnd();
    // The host window's title, for the window manager's title bar, task bar and window lists.
    // Nonzero on success; on the dialog's UI thread.
    int SetWindowTextW(const char16_t* title);
    // Shows nothing; 0.
    unsigned MessageBoxW(IWindow* owner, const char16_t* text, const char16_t* caption,
                         unsigned type);
    void OnPrePage(IWindow* pager);
    void OnNextPage(IWindow* pager);
    void OnPageCtrlInit(IWindow* pager);
    void OnShowMenu();
    // Shows the menu "SettingMenu" of "MainDlg.xml" below the control "BtTest1".
    void OnShowMenu1();
    void OnOpenBoard() {}
    void OnCreate(IWindow* /*node*/) {}

    int m_captionHeight = 32;
    int m_borderLeft = 7;
    int m_borderTop = 3;
    int m_borderRight = 7;
    int m_borderBottom = 7;
    unsigned m_curPage = 0;
    unsigned m_itemsPerPage = 10;
    unsigned m_itemCount = 200;
    // The menu of the built-in menu command, or null.
    IMenu* m_menu = nullptr;

private:
    unsigned LastPageIndex() const;
    void CopySettings(const CDialog& other);
};

} // namespace BrimbleUI
