/*
 * Stands in for a window node in tests that need only geometry and lookup by name. The fake holds
 * a screen rectangle, margins, a name and a list of child pointers it does not own. GetWindowRect
 * reports the rectangle, ScreenToClient shifts a rectangle by the window's top-left corner plus
 * its left and top margins, and GetChild looks for an exact name among the direct children. Every
 * other interface method returns zero or null or does nothing, except IsWindowVisible, which
 * returns 1. SetScreenRect lets a test move the window between two measurements.
 */
#pragma once

#include "BrimbleUI/BrimbleWindow.h"

#include <string>
#include <vector>

namespace uitest {

// A window node that only knows its screen rectangle, margins, name and children: what a range
// asks of the windows it measures against.
class FakeWindow final : public BrimbleUI::IWindow {
public:
    // Margins default to zero, so the client origin is the top-left corner of the screen
    // rectangle.
    FakeWindow(std::u16string name, BrimbleUI::RECT screenRect,
               BrimbleUI::MarginInfo margins = {0, 0, 0, 0})
        : m_name(std::move(name)), m_rect(screenRect), m_margins(margins) {}
    ~FakeWindow() override = default;

    // Only the pointer is stored, so the caller must keep the child alive while this window is
    // used. Duplicates are not filtered, and GetChild returns the first match.
    void AddChild(FakeWindow* child) { m_children.push_back(child); }
    void SetScreenRect(BrimbleUI::RECT rect) { m_rect = rect; }

    // Searches direct children only and compares whole names exactly. A null name matches nothing
    // and gives null.
    IWindow* GetChild(const char16_t* name) override {
        for (FakeWindow* child : m_children) {
            if (name != nullptr && child->m_name == name) {
                return child;
            }
        }
        return nullptr;
    }
    // Always reports success (1) and copies the stored rectangle as it is.
    int GetWindowRect(BrimbleUI::RECT* rect) override {
        *rect = m_rect;
        return 1;
    }
    // Only the left and top margins move the origin. With a screen rect at (100,100) and margins
    // {5,6,…}, dx is 105 and dy is 106, so screen {120,120,130,130} becomes {15,14,25,24}.
    int ScreenToClient(BrimbleUI::RECT* rect) override {
        const int dx = m_rect.left + m_margins.left;
        const int dy = m_rect.top + m_margins.top;
        *rect =
            BrimbleUI::RECT{rect->left - dx, rect->top - dy, rect->right - dx, rect->bottom - dy};
        return 1;
    }
    const char16_t* GetName() override { return m_name.c_str(); }

    // Nothing else is asked for.
    void Destroy() override {}
    int InvalidateRect(const BrimbleUI::RECT*) override { return 0; }
    int UpdateWindow(unsigned char) override { return 0; }
    BrimbleUI::HDC GetDC() override { return nullptr; }
    int ReleaseDC(BrimbleUI::HDC) override { return 0; }
    std::uint32_t GetStyle() override { return 0; }
    std::uint32_t SetStyle(std::uint32_t) override { return 0; }
    IWindow* GetParent() override { return nullptr; }
    IWindow* GetRootWnd() override { return nullptr; }
    int SetWindowPos(IWindow*, int, int, int, int, std::uint32_t) override { return 0; }
    int GetClientRect(BrimbleUI::RECT*) override { return 0; }
    int ClientToScreen(BrimbleUI::RECT*) override { return 0; }
    int ClientToScreen(BrimbleUI::POINT*) override { return 0; }
    int ScreenToClient(BrimbleUI::POINT*) override { return 0; }
    int ShowWindow(int, int) override { return 0; }
    std::uint32_t DoModal(IWindow*) override { return 0; }
    int EndWnd(std::uint32_t) override { return 0; }
    int EnableWindow(int) override { return 0; }
    // This is the one stub that answers 1 instead of zero or null.
    int IsWindowVisible() override { return 1; }
    BrimbleUI::LRESULT SendMessageW(std::uint32_t, BrimbleUI::WPARAM, BrimbleUI::LPARAM) override {
        return 0;
    }
    BrimbleUI::LRESULT PostMessageW(std::uint32_t, BrimbleUI::WPARAM, BrimbleUI::LPARAM) override {
        return 0;
    }
    BrimbleUI::LRESULT DefaultProcessMessage(std::uint32_t, BrimbleUI::WPARAM,
                                             BrimbleUI::LPARAM) override {
        return 0;
    }
    IWindow* GetFocus() override { return nullptr; }
    IWindow* SetFocus() override { return nullptr; }
    IWindow* GetCapture() override { return nullptr; }
    IWindow* SetCapture() override { return nullptr; }
    int ReleaseCapture() override { return 0; }
    int AddTranslateFilter(BrimbleUI::ITranslateFilter*) override { return 0; }
    void RemoveTranslateFilter(BrimbleUI::ITranslateFilter*) override {}
    unsigned SetTimer(unsigned) override { return 0; }
    int KillTimer(unsigned) override { return 0; }
    int RegisterMouseAction() override { return 0; }
    int UnregisterMouseAction() override { return 0; }
    int InChildWnd(BrimbleUI::POINT) override { return 0; }
    int SetAnimateCursor(BrimbleUI::HICON) override { return 0; }
    int SetForegroundWindow() override { return 0; }
    int SaveClipBoardBitmapToFile(const char16_t*) override { return 0; }
    void OnCreated() override {}
    void OnDestroying() override {}

private:
    std::u16string m_name;
    BrimbleUI::RECT m_rect;
    BrimbleUI::MarginInfo m_margins;
    // Children are not owned: the destructor leaves them alone.
    std::vector<FakeWindow*> m_children;
};

} // namespace uitest
