/*
 * Paints a node tree onto a cairo context by recursion, each node drawing inside its parent's
 * client clip, with overlap tests against the caller's clip.
 */
#include "ui/framework/NodePainter.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/NodeRef.h"

#include <cairo.h>

#include <algorithm>

namespace BrimbleUI {

namespace {

// Strict overlap: rectangles that only share an edge, such as a.right 10 and b.left 10, do not
// meet, and an empty rectangle meets nothing.
bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

void PaintNodeTree(CWndKernel* node, HDC dc, const RECT* clip, POINT parentOrigin) {
    if (node->IsWindowVisible() == 0) {
        return;
    }
    const RECT& rect = node->Rect();
    // Rect is relative to the parent's client area, so adding parentOrigin gives context
    // coordinates.
    const RECT window{rect.left + parentOrigin.x, rect.top + parentOrigin.y,
                      rect.right + parentOrigin.x, rect.bottom + parentOrigin.y};
    if (clip != nullptr && !Meets(window, *clip)) {
        return;
    }
    if (IBackground* background = node->Background()) {
        background->Draw(dc, &window, 1);
    }
    const MarginInfo& margins = node->Margins();
    const POINT origin{window.left + margins.left, window.top + margins.top};
    // The outer save keeps the client clip in place for the node's paint and all its children; the
    // inner save undoes only the translation, so children get their origin through the argument
    // instead.
    cairo_save(dc);
    // std::max keeps the clip size from going negative when the margins are larger than the node.
    cairo_rectangle(dc, origin.x, origin.y, std::max(0, window.right - margins.right - origin.x),
                    std::max(0, window.bottom - margins.bottom - origin.y));
    cairo_clip(dc);
    cairo_save(dc);
    cairo_translate(dc, origin.x, origin.y);
    node->Deliver(UIM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(clip));
    cairo_restore(dc);
    const NodeRef keepNode(node);
    const NodeRefs children(node->Children());
    for (CWndKernel* child : children.Nodes()) {
        // Children that a paint handler moved elsewhere are skipped.
        if (child->Parent() == node) {
            PaintNodeTree(child, dc, clip, origin);
        }
    }
    cairo_restore(dc);
}

} // namespace BrimbleUI
