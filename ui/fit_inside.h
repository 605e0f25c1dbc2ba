#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>

class QWidget;

namespace pq {

// Keeping windows and panels inside the room they show in: a screen's
// work area, or the part of the window a panel lies in.

// A rectangle kept inside `room`: no larger than it (but not below
// `least`), then moved in; one that stays larger keeps its top-left
// corner inside. An empty room leaves it as it is.
QRect KeepInside(const QRect& rect, const QRect& room, const QSize& least = QSize());

// The scale a widget of `designSize` (in design units) is laid out at in
// `room` pixels: `scale`, or the largest smaller one at which it fits.
double ScaleThatFits(double scale, const QSizeF& designSize, const QSize& room);
// Lays a widget tree out at `scale`, or at the largest smaller scale at
// which its least size (a fixed size, or its layout's least) fits `room`.
void ScaleTreeToFit(QWidget* root, double scale, const QSize& room);
// Moves a child panel inside `room` (in its parent's coordinates), laid
// out smaller first when at `scale` it is larger than the room.
void FitPanelInside(QWidget* panel, double scale, const QRect& room);

} // namespace pq
