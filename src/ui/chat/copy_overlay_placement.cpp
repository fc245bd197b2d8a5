/*
 * Works out where the copy button opens: an offset chosen by the bubble's kind, then clamped to
 * the column horizontally and to the window vertically.
 */
#include "ui/chat/copy_overlay_placement.h"

#include <algorithm>

namespace {

constexpr double edge = 8;
constexpr double unmeasuredWidth = 200;

} // namespace

QPointF CopyOverlayPlacement::place(Bubble bubble, double bubbleLeft, double bubbleWidth, double tapY,
                                    const QSizeF &window, double columnLeft, double columnWidth,
                                    double buttonWidth)
{
    const bool measured = columnWidth > 0;
    const double left = measured ? std::max(0.0, columnLeft) : 0;
    const double right = measured ? std::min(window.width(), columnLeft + columnWidth) : window.width();
    const bool direct = bubble == OwnDirect || bubble == OtherDirect;
    // This may start off screen: in a window 400 wide without a column, a bubble at 100 gives -28,
    // which the left bound raises to 8.
    double x = bubbleLeft - 128;
    if (bubble == OtherMatch)
        x = bubbleLeft + (bubbleWidth > 0 ? bubbleWidth : unmeasuredWidth) + 8;
    const double rightClamp =
        std::min(window.width() - (bubble == OtherDirect ? 40 : 140), right - buttonWidth - edge);
    // A column narrower than the clamps keeps the lower bound.
    x = std::max(left + edge, std::min(x, rightClamp));
    // The upper bound of 8 wins in a window less than 68 high.
    const double y = std::max(edge, std::min(tapY - (direct ? 100 : 20), window.height() - 60));
    return {x, y};
}
