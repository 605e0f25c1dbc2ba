/*
 * Fits widgets into a room in two steps: a scale that fits is chosen and the tree rescaled to it,
 * and the rectangle is then clamped in size and moved inside, with the result recorded through
 * PlaceKeepingDesign.
 */
#include "ui/fit_inside.h"

#include "ui/interface_scale.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pq {

QRect KeepInside(const QRect& rect, const QRect& room, const QSize& least)
{
    if (room.isEmpty())
        return rect;
    // Bounded to the room first and expanded to least last, so least wins when the room is smaller
    // than it.
    const QSize size = rect.size().boundedTo(room.size()).expandedTo(least);
    // Because std::max is applied after std::min, a rectangle wider than the room ends at the
    // room's left edge.
    const int x = std::max(room.left(), std::min(rect.left(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(rect.top(), room.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

double ScaleThatFits(double scale, const QSizeF& designSize, const QSize& room)
{
    if (designSize.isEmpty() || room.isEmpty())
        return scale;
    // Example: scale 1.5, design 400x300, room 480x600 gives min(1.5, 1.2, 2.0) = 1.2.
    return std::min({scale, room.width() / designSize.width(), room.height() / designSize.height()});
}

void ScaleTreeToFit(QWidget* root, double scale, const QSize& room)
{
    const double current = WidgetScale(root);
    // What it needs at its scale now: a fixed or least size.
    const QSize least = root->minimumSize().expandedTo(root->minimumSizeHint());
    // Dividing by the current scale turns pixels into design units: a least width of 600 at scale
    // 1.5 is 400.
    const double fitting = least.isEmpty() ? scale : ScaleThatFits(scale, QSizeF(least) / current, room);
    if (std::abs(fitting - current) > 1e-6)
        ScaleWidgetTree(root, fitting);
}

void FitPanelInside(QWidget* panel, double scale, const QRect& room)
{
    ScaleTreeToFit(panel, scale, room.size());
    // Read after the rescale, so the least size is at the new scale.
    const QSize least = panel->minimumSize().expandedTo(panel->minimumSizeHint());
    // Moved in for this room only: a later scale starts from its own place.
    PlaceKeepingDesign(panel, KeepInside(panel->geometry(), room, least));
}

} // namespace pq
