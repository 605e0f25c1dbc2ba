#pragma once

// The colour test of the many seeds of one level, taken before a rotation
// is evaluated. The samples S of a shape hold the samples A that lie well
// inside the circle every shape of the level contains, and the squared
// deviations of S from their mean add up to at least those of A from
// theirs: n V(S) >= m V(A), for the spreads V (the variances of R, G and B
// added up) of S's n and A's m samples. So when m V(A) / nMax, with nMax at
// least n, lies above the tolerance by more than the rounding of the
// evaluation's own spread, the evaluation rejects the shape, whatever
// coverage and edges say. A seed's V(A) is summed once per lattice phase;
// nMax is counted once per level, per rotation and per sixteenth of a pixel
// the centre may lie in.
//
// Near contours, where most seeds come from, a shape seldom stays within
// the tolerance: this turns most of them down for the price of one sum over
// their inner circle instead of a scan of every rotation.

#include "effects/stylize/space_filling/placement_context.h"
#include "effects/stylize/space_filling/settings.h"

#include <cstdint>
#include <vector>

namespace pq::stylize {

class SeedSpread {
public:
    // Sixteenths of a pixel, across and down, that a centre's table is
    // counted for.
    static constexpr int kCells = 16;

    // Shapes of `size` whose every rotation contains the circle of radius
    // inRadius around its centre, tried at the rotations (cosR[r], sinR[r])
    // (discs: cosine 1, sine 0) and evaluated with colorTolSq.
    SeedSpread(const PlacementContext& ctx, MosaicShape shape, float size, float inRadius, float colorTolSq,
               const std::vector<float>& cosR, const std::vector<float>& sinR);

    // The sums of one seed, worked out as they are asked for.
    class Seed {
    public:
        Seed(float cx, float cy, int cell) : cx_(cx), cy_(cy), cell_(cell) {}

    private:
        friend class SeedSpread;
        // Sums of R, G, B, their squares and the samples' count; left
        // unset until their phase is asked for.
        struct Sums {
            int64_t r, g, b, r2, g2, b2, count;
        };
        float cx_, cy_;
        int cell_;
        uint32_t known_ = 0; // a bit per lattice phase
        Sums sums_[9];
    };

    Seed seed(float cx, float cy) const;

    // True when the evaluation of rotation r at the seed, whose pixel box is
    // `box`, rejects for its colour spread.
    bool rejects(Seed& seed, int rotation, const PixelBox& box) const;

    // True when the evaluation of every rotation rejects (sampled on every
    // pixel only; false for the others).
    bool rejectsEvery(Seed& seed) const;

    // The most samples an evaluation of rotation r takes with its centre in
    // `cell` (0: a pixel centre); for tests.
    int sampleBound(int rotation, int cell) const { return nMax_[size_t(rotation) * cellCount() + size_t(cell)]; }
    static int CellOf(float cx, float cy);

private:
    // Columns first..last (offsets from the centre's pixel) of one row;
    // first > last: none.
    struct Reach {
        int first, last;
    };
    static constexpr size_t cellCount() { return 1 + kCells * kCells; }
    // The rows, offsets -innerReach_..innerReach_ from the centre's pixel,
    // of the pixels inside the shape at rotation (cosR, sinR) for every
    // centre of the cell around (fx, fy).
    void buildInnerRows(float cosR, float sinR, double fx, double fy, double hw, Reach* rows) const;
    Seed::Sums innerSums(const Seed& seed, const Reach* rows, int phaseX, int phaseY) const;
    const Seed::Sums& sumsFor(Seed& seed, int phaseX, int phaseY) const;
    bool over(const Seed::Sums& sums, int samples) const;
    // The samples of rotation r for a centre anywhere in the cell around
    // (fx, fy), a half-width hw each way, counted for the lattice phase that
    // takes most of them.
    int countSamples(float cosR, float sinR, double fx, double fy, double hw) const;

    const PlacementContext& ctx_;
    const MosaicShape shape_;
    const float size_;
    const double colorTolSq_;
    const int step_;
    const bool whole_; // shapes of size 2 or less take their whole box
    // The inner circle's radius, shrunk well beyond the rounding of the
    // shape tests; negative: no inner circle.
    double inner_ = -1;
    // Per rotation and cell, and per cell the most over the rotations.
    std::vector<int> nMax_, nMaxEvery_;
    // Triangles: per rotation and cell, the rows well inside the shape.
    int innerReach_ = 0;
    std::vector<Reach> innerRows_;
};

} // namespace pq::stylize
