#pragma once

// Layout by anchors: a range places a window relative to its parent, a named sibling or the
// screen, and is applied again whenever the parent is resized.

#include "BrimbleUI/BrimbleTypes.h"

#include <string>
#include <vector>

namespace BrimbleUI {

class IWindow;
class IXmlNode;
class IXmlWndRes;

class BRIMBLE_API IRange {
public:
    // The rectangle in the parent's client coordinates (screen coordinates without parent).
    virtual int GetRect(IWindow* parent, RECT* rect) = 0;
    // Adds a reference and returns the same range.
    virtual IRange* Copy() = 0;
    // Drops a reference; the range goes with the last one.
    virtual void Destroy() = 0;

protected:
    virtual ~IRange() = default;
};

class BRIMBLE_API CRange : public IRange {
public:
    // A point of a window; the XML words are the names, matched ignoring case.
    enum Position {
        Left = 0,
        Top = 1,
        Right = 2,
        Bottom = 3,
        LeftTop = 4,
        LeftCenter = 5,
        LeftBottom = 6,
        CenterTop = 7,
        CenterCenter = 8,
        CenterBottom = 9,
        RightTop = 10,
        RightCenter = 11,
        RightBottom = 12,
    };

    // Pins the point `position` of the window to the point `aimPosition` of the aim (a sibling
    // by name; empty: the parent), moved by the offset.
    struct CAnchor {
        Position position;
        std::u16string aim;
        Position aimPosition;
        int x;
        int y;
    };

    CRange() = default;
    CRange(const CRange& other) = default;
    CRange& operator=(const CRange& other) = default;
    ~CRange() override = default;

    void AddAnchor(Position position, const char16_t* aim, Position aimPosition, int x, int y);
    // -1: the size in that direction is not fixed.
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }

    int GetRect(IWindow* parent, RECT* rect) override;
    IRange* Copy() override;
    void Destroy() override;

private:
    void CalculateRange(const CAnchor& anchor, IWindow* parent, RECT* rect);
    IWindow* GetAimWnd(IWindow* parent, const std::u16string& name);

    int m_width = -1;
    int m_height = -1;
    std::vector<CAnchor> m_anchors;
    int m_refs = 1;
};

// A range from a "Range" element ("Size" and "Anchors"); null when it has neither.
BRIMBLE_API IRange* LoadRange(IXmlWndRes* res, IXmlNode* rangeElement);

} // namespace BrimbleUI
