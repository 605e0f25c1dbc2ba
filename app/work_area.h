#pragma once

#include "app/window_geometry.h"

#include <QRect>

#include <vector>

class QWidget;

namespace pq {

// The displays as the toolkit reports them.
std::vector<DisplayInfo> ToolkitDisplays();
// The work area of the display that holds most of `rect`, or of the one
// nearest to it; empty without displays.
QRect WorkAreaHolding(const QRect& rect);
// Shrinks a top-level window into the work area of the display that holds
// it, as far as its layout allows, and moves it in.
void FitIntoWorkArea(QWidget& window);

} // namespace pq
