#pragma once

// Copies of the picture Brushstrokes 2 hands the window, and the one it
// takes for the saturation step: made in two buffers that are used again
// once the window lets them go, so that a big picture's copies do not
// fault in fresh memory each time.

#include "effects/painting/brushstrokes_2/show_pace.h"
#include "gfx/surface.h"

#include <QImage>

#include <array>

namespace pq {

class WindowCopies {
public:
    // Hands the window a copy now.
    void show(const gfx::Surface& picture);
    // Hands the window a copy when ShowPace says one is due.
    void showWhenDue(const gfx::Surface& picture);
    // A copy for the run's own reading.
    gfx::Image copy(const gfx::Surface& picture) { return picture.snapshotReusing(buffers_); }

private:
    std::array<QImage, 2> buffers_;
    ShowPace pace_;
};

} // namespace pq
