#pragma once

// Where the core test of a level is sure to reject, a bit per pixel: the
// blocked pixels of each lattice phase, grown by a disc that stays inside the
// core's circle whatever the centre's place in its pixel. A seed whose pixel
// has the bit of its box's phase set has a sampled blocked pixel well inside
// its core, so every evaluation of it rejects; the exact test is left for
// the others. Built from the blocked plane at the start of a level: pixels
// blocked later only make the planes miss some, never wrongly claim one.
//
// Growing a plane takes a few word operations per word and row of the disc,
// so the planes cost far less than the core tests they answer.

#include "effects/stylize/space_filling/bit_plane.h"

#include <vector>

namespace pq::stylize {

class BlockedNear {
public:
    // Discs of at most this radius: larger ones cost more to grow than the
    // far blocked pixels they would find save.
    static constexpr int kMaxRadius = 16;

    BlockedNear() = default;
    // The intersection may point into the planes.
    BlockedNear(const BlockedNear&) = delete;
    BlockedNear& operator=(const BlockedNear&) = delete;

    // The planes for shapes sampled every `step` pixels whose core test
    // takes the blocked pixels within coreRadius of the centre; with
    // `helped`, the rows are spread over the pool. No planes (every answer
    // false) when the core is too small.
    void build(const BitPlane& blocked, int w, int h, int step, double coreRadius, bool helped);

    // False until build() made planes.
    bool ready() const { return !planes_.empty(); }

    // True when a blocked pixel of the lattice phase (phaseX, phaseY) lies
    // within the core of every centre inside pixel (x, y).
    bool near(int x, int y, int phaseX, int phaseY) const
    {
        return planes_[size_t(phaseY * step_ + phaseX)].get(x, y);
    }

    // near() for every lattice phase at once: every evaluation of a seed
    // in pixel (x, y) rejects, whatever the box its rotation gives.
    bool nearEvery(int x, int y) const { return every_->get(x, y); }

private:
    int step_ = 1;
    std::vector<BitPlane> planes_;
    // The planes' intersection (the only plane when the step is 1).
    BitPlane all_;
    const BitPlane* every_ = nullptr;
};

} // namespace pq::stylize
