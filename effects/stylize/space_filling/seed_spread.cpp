#include "effects/stylize/space_filling/seed_spread.h"

#include "effects/stylize/space_filling/color_runs.h"

#include <algorithm>
#include <cmath>

namespace pq::stylize {
namespace {

// How far above the tolerance m V(A) / nMax must lie: the evaluation's
// spread, worked out in single precision from its sums, is off its exact
// value by less than 0.06 for any byte values.
constexpr double kSpreadMargin = 0.25;
// Sums over more samples than this are not taken (their products would
// not fit 64 bits).
constexpr int64_t kMaxInnerSamples = int64_t(1) << 20;

// Floor and ceiling of a coordinate (|v| < 2^31).
int FloorOf(double v)
{
    const int i = int(v);
    return double(i) > v ? i - 1 : i;
}

int CeilOf(double v)
{
    const int i = int(v);
    return double(i) < v ? i + 1 : i;
}

// Gathers the lattice runs of a seed's inner rows and sums their colours
// a batch at a time.
class RunSummer {
public:
    RunSummer(const PlacementContext& ctx, int step)
        : rows_(ctx.colorCols ? ctx.colorRows : ctx.srcRows), cols_(ctx.colorCols), step_(step)
    {
    }

    void add(int y, int a, int b)
    {
        if (runCount_ == kMaxRuns)
            flush();
        runs_[runCount_++] = {y, a, b};
        count_ += DivStep(b - a, step_) + 1;
    }

    template <typename Sums>
    Sums finish()
    {
        flush();
        return Sums{colour_.r, colour_.g, colour_.b, colour_.r2, colour_.g2, colour_.b2, count_};
    }

private:
    void flush()
    {
        SumRuns(rows_, cols_, runs_, runCount_, step_, colour_);
        runCount_ = 0;
    }

    static constexpr int kMaxRuns = 128;
    const gfx::Pixel* const* rows_;
    const int* cols_;
    int step_;
    LatticeRun runs_[kMaxRuns];
    int runCount_ = 0;
    ColorSums colour_;
    int64_t count_ = 0;
};

int FloorDiv(int a, int b)
{
    const int q = a / b;
    return q * b > a ? q - 1 : q;
}

int FloorMod(int a, int b)
{
    return a - FloorDiv(a, b) * b;
}

// i in lo..hi with i = r (mod step).
int CountOnLattice(int lo, int hi, int r, int step)
{
    return lo > hi ? 0 : FloorDiv(hi - r, step) - FloorDiv(lo - 1 - r, step);
}

// A half-plane a x + b y <= d of the shape's own frame (centre at 0).
struct HalfPlane {
    double a, b, d;
};

// The half-planes of a square or triangle of `size` at rotation (c, s);
// their count (0 for discs, -1 for a degenerate triangle).
int ShapePlanes(MosaicShape shape, float size, float cosR, float sinR, HalfPlane (&planes)[4])
{
    if (shape == MosaicShape::Square) {
        const double c = cosR, s = sinR, h = size;
        planes[0] = {c, s, h};
        planes[1] = {-c, -s, h};
        planes[2] = {-s, c, h};
        planes[3] = {s, -c, h};
        return 4;
    }
    if (shape != MosaicShape::Triangle)
        return 0;
    const TriangleCorners t = CornersOf(0.0f, 0.0f, size, cosR, sinR);
    const double xs[3] = {t.x0, t.x1, t.x2}, ys[3] = {t.y0, t.y1, t.y2};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        double a = ys[j] - ys[i], b = -(xs[j] - xs[i]);
        const double norm = std::hypot(a, b);
        if (!(norm > 0))
            return -1;
        a /= norm;
        b /= norm;
        double d = a * xs[i] + b * ys[i];
        // Outward: the centre lies inside.
        if (d < 0) {
            a = -a;
            b = -b;
            d = -d;
        }
        planes[i] = {a, b, d};
    }
    return 3;
}

// The stretch lo..hi of the row at qy (in the shape's frame) where a point
// lies in the shape for some centre of the cell of half-width hw around the
// origin (grow > 0), or for every one of them (grow < 0), the planes moved
// out or in by `grow` beyond that. False when the row holds none.
bool RowStretch(const HalfPlane* planes, int count, double qy, double hw, double grow, double& lo, double& hi)
{
    for (int k = 0; k < count; ++k) {
        const HalfPlane& p = planes[k];
        const double slack = (std::abs(p.a) + std::abs(p.b)) * hw + std::abs(grow);
        const double rhs = p.d + (grow > 0 ? slack : -slack) - p.b * qy;
        if (std::abs(p.a) < 1e-9) {
            if (rhs < 0)
                return false;
        } else if (p.a > 0) {
            hi = std::min(hi, rhs / p.a);
        } else {
            lo = std::max(lo, rhs / p.a);
        }
    }
    return lo <= hi;
}

} // namespace

SeedSpread::SeedSpread(const PlacementContext& ctx, MosaicShape shape, float size, float inRadius,
                       float colorTolSq, const std::vector<float>& cosR, const std::vector<float>& sinR)
    : ctx_(ctx), shape_(shape), size_(size), colorTolSq_(colorTolSq), step_(PlacementContext::SampleStep(size)),
      whole_(size <= 2)
{
    if (whole_)
        return;
    // As the core test's circle: every pixel centre within it passes the
    // exact shape tests.
    const double r = double(inRadius) * 0.999 - 0.01;
    if (!(r > 0) || !(size < float(1 << 16)) || cosR.empty() || cosR.size() != sinR.size())
        return;
    inner_ = r;
    const size_t cells = cellCount(), rotations = cosR.size();
    nMax_.assign(rotations * cells, 0);
    nMaxEvery_.assign(cells, 0);
    for (size_t k = 0; k < rotations; ++k)
        for (size_t cell = 0; cell < cells; ++cell) {
            double fx = 0.5, fy = 0.5, hw = 0;
            if (cell > 0) {
                const int i = int(cell - 1) % kCells, j = int(cell - 1) / kCells;
                fx = (i + 0.5) / kCells;
                fy = (j + 0.5) / kCells;
                hw = 0.5 / kCells;
            }
            const int n = countSamples(cosR[k], sinR[k], fx, fy, hw);
            nMax_[k * cells + cell] = n;
            nMaxEvery_[cell] = std::max(nMaxEvery_[cell], n);
        }
    // A triangle holds little more than half of itself in its inner
    // circle: each rotation takes the pixels well inside it instead.
    if (shape_ == MosaicShape::Triangle) {
        innerReach_ = int(std::ceil(double(size))) + 1;
        const size_t rows = size_t(2 * innerReach_ + 1);
        innerRows_.resize(rotations * cells * rows);
        for (size_t k = 0; k < rotations; ++k)
            for (size_t cell = 0; cell < cells; ++cell) {
                double fx = 0.5, fy = 0.5, hw = 0;
                if (cell > 0) {
                    fx = (int(cell - 1) % kCells + 0.5) / kCells;
                    fy = (int(cell - 1) / kCells + 0.5) / kCells;
                    hw = 0.5 / kCells;
                }
                buildInnerRows(cosR[k], sinR[k], fx, fy, hw, innerRows_.data() + (k * cells + cell) * rows);
            }
    }
}

int SeedSpread::CellOf(float cx, float cy)
{
    const float fx = cx - float(FloorToInt(cx)), fy = cy - float(FloorToInt(cy));
    if (fx == 0.5f && fy == 0.5f)
        return 0;
    const int i = std::clamp(int(fx * kCells), 0, kCells - 1), j = std::clamp(int(fy * kCells), 0, kCells - 1);
    return 1 + kCells * j + i;
}

SeedSpread::Seed SeedSpread::seed(float cx, float cy) const
{
    return Seed(cx, cy, CellOf(cx, cy));
}

int SeedSpread::countSamples(float cosR, float sinR, double fx, double fy, double hw) const
{
    // A pixel centre counts when it lies in the shape for some centre of the
    // cell, with room for the rounding of the shape tests.
    const double size = size_, eps = 0.02 + 1e-4 * size;
    HalfPlane planes[4];
    const int planeCount = ShapePlanes(shape_, size_, cosR, sinR, planes);
    if (planeCount < 0)
        return 1 << 30;
    const double reach = 1.5 * size + 2;
    const int s = step_;
    int totals[9] = {};
    const int jLo = FloorOf(fy - 0.5 - reach), jHi = CeilOf(fy - 0.5 + reach);
    for (int j = jLo; j <= jHi; ++j) {
        const double qy = j + 0.5 - fy;
        double lo = -reach - 1, hi = reach + 1;
        if (shape_ == MosaicShape::Disc) {
            const double dy = std::max(0.0, std::abs(qy) - hw), rr = size + eps;
            if (dy > rr)
                continue;
            const double half = std::sqrt(rr * rr - dy * dy) + hw;
            lo = -half;
            hi = half;
        } else if (!RowStretch(planes, planeCount, qy, hw, eps, lo, hi)) {
            continue;
        }
        const int ia = CeilOf(lo + fx - 0.5 - 1e-9), ib = FloorOf(hi + fx - 0.5 + 1e-9);
        const int ry = FloorMod(j, s);
        for (int rx = 0; rx < s; ++rx)
            totals[ry * s + rx] += CountOnLattice(ia, ib, rx, s);
    }
    return *std::max_element(totals, totals + s * s);
}

void SeedSpread::buildInnerRows(float cosR, float sinR, double fx, double fy, double hw, Reach* rows) const
{
    // A pixel counts when its centre lies in the shape for every centre of
    // the cell, well inside the rounding of the shape tests.
    const double eps = 0.02 + 1e-4 * double(size_);
    HalfPlane planes[4];
    const int planeCount = ShapePlanes(shape_, size_, cosR, sinR, planes);
    for (int j = -innerReach_; j <= innerReach_; ++j) {
        Reach& out = rows[j + innerReach_];
        out = {1, 0};
        double lo = -innerReach_ - 1.0, hi = innerReach_ + 1.0;
        if (planeCount <= 0 || !RowStretch(planes, planeCount, j + 0.5 - fy, hw, -eps, lo, hi))
            continue;
        out = {CeilOf(lo + fx - 0.5 + 1e-9), FloorOf(hi + fx - 0.5 - 1e-9)};
    }
}

const SeedSpread::Seed::Sums& SeedSpread::sumsFor(Seed& seed, int phaseX, int phaseY) const
{
    const int key = phaseY * step_ + phaseX;
    Seed::Sums& out = seed.sums_[key];
    if ((seed.known_ >> key) & 1u)
        return out;
    seed.known_ |= 1u << key;
    const int s = step_;
    const double cx = seed.cx_, cy = seed.cy_, r = inner_;
    // The runs of the circle's rows on the phase's lattice.
    RunSummer summer(ctx_, s);
    int y = std::max(0, CeilOf(cy - 0.5 - r));
    if (s > 1)
        y += FloorMod(phaseY - y, s);
    const int yEnd = std::min(ctx_.h - 1, FloorOf(cy - 0.5 + r));
    for (; y <= yEnd; y += s) {
        const double dy = double(y) + 0.5 - cy, reach = r * r - dy * dy;
        if (reach < 0)
            continue;
        const double half = std::sqrt(reach);
        int a = std::max(0, CeilOf(cx - half - 0.5));
        const int b = std::min(ctx_.w - 1, FloorOf(cx + half - 0.5));
        if (s > 1)
            a += FloorMod(phaseX - a, s);
        if (a > b)
            continue;
        summer.add(y, a, b);
    }
    out = summer.finish<Seed::Sums>();
    return out;
}

bool SeedSpread::over(const Seed::Sums& sums, int samples) const
{
    const int64_t m = sums.count;
    if (m < 2 || samples <= 0 || m > kMaxInnerSamples)
        return false;
    const Seed::Sums& c = sums;
    // m^2 V(A), exactly.
    const int64_t spread = (m * c.r2 - c.r * c.r) + (m * c.g2 - c.g * c.g) + (m * c.b2 - c.b * c.b);
    return double(spread) > (colorTolSq_ + kSpreadMargin) * double(m) * double(samples);
}

bool SeedSpread::rejects(Seed& seed, int rotation, const PixelBox& box) const
{
    if (box.empty())
        return false;
    if (whole_) {
        // The evaluation takes the whole box: A is S.
        Seed::Sums& sums = seed.sums_[0];
        if (!(seed.known_ & 1u)) {
            seed.known_ |= 1u;
            ColorSums colour;
            LatticeRun runs[8];
            for (int y = box.y1; y <= box.y2; y += 8) {
                const int rows = std::min(8, box.y2 - y + 1);
                for (int k = 0; k < rows; ++k)
                    runs[k] = {y + k, box.x1, box.x2};
                SumRuns(ctx_.colorCols ? ctx_.colorRows : ctx_.srcRows, ctx_.colorCols, runs, rows, 1, colour);
            }
            sums = {colour.r, colour.g, colour.b, colour.r2, colour.g2, colour.b2,
                    int64_t(box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1)};
        }
        return over(sums, int(sums.count));
    }
    if (inner_ < 0)
        return false;
    const size_t at = size_t(rotation) * cellCount() + size_t(seed.cell_);
    if (innerRows_.empty())
        return over(sumsFor(seed, box.x1 % step_, box.y1 % step_), nMax_[at]);
    return over(innerSums(seed, innerRows_.data() + at * size_t(2 * innerReach_ + 1), box.x1 % step_,
                          box.y1 % step_),
                nMax_[at]);
}

SeedSpread::Seed::Sums SeedSpread::innerSums(const Seed& seed, const Reach* rows, int phaseX, int phaseY) const
{
    const int s = step_, x = FloorToInt(seed.cx_), y0 = FloorToInt(seed.cy_);
    RunSummer summer(ctx_, s);
    int y = std::max(0, y0 - innerReach_);
    if (s > 1)
        y += FloorMod(phaseY - y, s);
    const int yEnd = std::min(ctx_.h - 1, y0 + innerReach_);
    for (; y <= yEnd; y += s) {
        const Reach& reach = rows[y - y0 + innerReach_];
        int a = std::max(0, x + reach.first);
        const int b = std::min(ctx_.w - 1, x + reach.last);
        if (s > 1)
            a += FloorMod(phaseX - a, s);
        if (a > b)
            continue;
        summer.add(y, a, b);
    }
    return summer.finish<Seed::Sums>();
}

bool SeedSpread::rejectsEvery(Seed& seed) const
{
    if (whole_)
        return rejects(seed, 0, ctx_.smallBox(seed.cx_, seed.cy_, size_));
    if (inner_ < 0 || step_ != 1)
        return false;
    return over(sumsFor(seed, 0, 0), nMaxEvery_[size_t(seed.cell_)]);
}

} // namespace pq::stylize
