#pragma once

// Laying a chosen stamp over the canvas in one pass over its rows, with no
// scratch surface: the canvas bytes that DrawStamp onto a surface of side
// `side` clipped to `clip`, then (with a relief) ApplyImpastoRelief over
// the relief window and CommitStamp over `window` give. Each row is drawn
// into a ring of three rows, relieved and laid at once; a row's relief
// reads the alpha of the rows beside it, so a block of rows draws one more
// on each side. Blocks of rows change different canvas rows: several
// threads may lay blocks of one stamp at once.

#include "effects/shared/stamp_plan.h"
#include "gfx/surface.h"

#include <QRect>

#include <array>

namespace pq {

class StampCrew;

class StampLay {
public:
    // The stamp centred on canvas pixel (x, y): surface pixel (u, v) lands
    // on canvas pixel (x - C + u, y - C + v).
    StampLay(const Stamp& stamp, int side, const QRect& clip, const QRect& window, int x, int y);

    // A relief of strength `strength` for a stamp of `size` over the
    // surface pixels of `reliefWindow`, before they are laid.
    void relieve(int size, int strength, const QRect& reliefWindow);
    // A canvas to lay on; a second one (of the same size) takes the same
    // pixels.
    void onto(gfx::Surface& canvas);

    // The rows the lay works on; 0 when nothing lands.
    int rows() const;
    // The canvas pixels it may change.
    QRect reach() const;

    // Lays rows [from, to) of rows(). Any thread.
    void layRows(int from, int to) const;
    // Lays them all: in blocks on the crew when there is one and the stamp
    // is large, else here.
    void lay(StampCrew* crew = nullptr) const;
    // Lays the rows that land on canvas rows top..bottom.
    void layCanvasRows(int top, int bottom) const;

private:
    struct Canvas {
        gfx::Pixel* pixels = nullptr;
        qsizetype stride = 0; // in pixels
    };

    void drawRow(int v, gfx::Pixel* out, int& lo, int& hi) const;

    Stamp stamp_;
    int side_;
    QRect clip_;
    QRect window_;
    int x_, y_;
    DrawPlan plan_;
    bool drawable_ = false;
    bool relief_ = false;
    int radius_ = 1, strength_ = 0;
    QRect reliefWindow_;
    std::array<Canvas, 2> canvases_;
    int canvasCount_ = 0;
    QRect landing_; // window_ cut to where it lands on the canvases (surface coordinates)
    QRect drawn_;   // the surface pixels the lay draws
};

} // namespace pq
