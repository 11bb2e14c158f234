/*
 * Computes docked positions as plain rectangles, with no toolkit. DockMargins gives the insets a
 * container keeps, and Dock takes such insets and narrows the free area child by child.
 */
#include "app/form.h"

#include <algorithm>

namespace app {

Margins DockMargins(ControlKind container) {
    switch (container) {
    case ControlKind::kPanel:
        return {1, 1, 1, 1};
    case ControlKind::kGroupBox:
        return {2, 15, 2, 2};
    default:
        return {};
    }
}

std::vector<Rect> Dock(int width, int height, Margins margins, std::span<const DockItem> children) {
    std::vector<Rect> places;
    // Hidden and kNone children keep these starting rectangles.
    for (const DockItem& child : children) places.push_back(child.rect);
    int left = margins.left, top = margins.top, right = width - margins.right, bottom = height - margins.bottom;
    // Tops first, then rights, then the client, whatever order they came in.
    for (Align pass : {Align::kTop, Align::kRight, Align::kClient}) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            const DockItem& child = children[i];
            if (child.align != pass || child.hidden) continue;
            Rect& place = places[i];
            if (pass == Align::kTop) {
                place = {left, top, std::max(0, right - left), child.rect.height};
                top += child.rect.height;
            } else if (pass == Align::kRight) {
                // In a 679 by 78 group box with insets 2, 15, 2, 2 right starts at 677: a first
                // child 170 wide stands at 507, 61 high, and the next, 25 wide, at 482.
                place = {right - child.rect.width, top, child.rect.width, std::max(0, bottom - top)};
                right -= child.rect.width;
            } else {
                place = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
            }
        }
    }
    return places;
}

}  // namespace app
