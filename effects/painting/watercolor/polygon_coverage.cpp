/*
 * Computes the antialiased coverage of a polygon over a box, one pixel row at a time. set clips
 * the polygon's edges to the box's left and right sides and stores them as downward segments that
 * carry their winding sign. rowOf adds each segment's signed area into accumulator cells, and a
 * running sum then gives each pixel's coverage as the absolute winding clamped to 1. A row comes
 * out as runs that cover 0..width: constant runs valued 0..255, and stretches the outline touched,
 * valued -1, whose bytes are in the scratch's cov. selectRows keeps only the segments of a band of
 * rows for selectedRow, which needs it called first with the same scratch over rows including y;
 * row scans every segment.
 */
#include "effects/painting/watercolor/polygon_coverage.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

// floor and ceil for 0 <= v < 2^31.
inline int FloorOf(float v)
{
    // int() truncates toward zero, which is floor only for non-negative values.
    return int(v);
}
inline int CeilOf(float v)
{
    const int i = int(v);
    // 2.0 gives 2 and 2.25 gives 3.
    return float(i) < v ? i + 1 : i;
}

// Adds the signed area a line piece inside one pixel row leaves to the
// right of it: after a running sum over acc, each cell holds the covered
// area of its pixel. x and xn are the piece's ends (0..width), d its height
// with the edge's direction.
void Accumulate(float* acc, float x, float xn, float d)
{
    const float x0 = std::min(x, xn);
    const float x1 = std::max(x, xn);
    const int x0i = FloorOf(x0);
    const float x0floor = float(x0i);
    const int x1i = CeilOf(x1);
    const float x1ceil = float(x1i);
    // The piece stays inside one pixel: x = 2.25, xn = 2.75, d = 1 gives xmf = 0.5, so acc[2] and
    // acc[3] each get 0.5; the running sum makes pixel 2 half covered and pixels 3 on fully
    // covered.
    if (x1i <= x0i + 1) {
        const float xmf = 0.5f * (x + xn) - x0floor;
        acc[x0i] += d - d * xmf;
        acc[x0i + 1] += d * xmf;
        return;
    }
    // s is the share of d per unit of x; a0 and am are the triangles the piece leaves in its first
    // and last cells.
    const float s = 1.0f / (x1 - x0);
    const float x0f = x0 - x0floor;
    const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
    const float x1f = x1 - x1ceil + 1.0f;
    const float am = 0.5f * s * x1f * x1f;
    acc[x0i] += d * a0;
    if (x1i == x0i + 2) {
        acc[x0i + 1] += d * (1.0f - a0 - am);
    } else {
        const float a1 = s * (1.5f - x0f);
        acc[x0i + 1] += d * (a1 - a0);
        for (int xi = x0i + 2; xi < x1i - 1; ++xi)
            acc[xi] += d * s;
        // a2 is the share laid up to cell x1i - 2; the cells together get exactly d, so every
        // pixel right of the piece ends up with the full d.
        const float a2 = a1 + float(x1i - x0i - 3) * s;
        acc[x1i - 1] += d * (1.0f - a2 - am);
    }
    // x1i can reach width, and in the first case x0i + 1 can be width + 1, so acc needs two cells
    // past the row.
    acc[x1i] += d * am;
}

} // namespace

void PolygonCoverage::set(std::span<const PointF> polygon, const QRect& box)
{
    // The box is kept even when nothing is added; an empty polygon then yields one zero run per
    // row.
    segments_.clear();
    box_ = box;
    if (box.isEmpty() || polygon.size() < 3)
        return;
    const float left = float(box.left());
    const float width = float(box.width());
    const float top = float(box.top());
    const float bottom = float(box.bottom()) + 1.0f;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const PointF a = polygon[i];
        const PointF b = polygon[i + 1 < n ? i + 1 : 0];
        // Horizontal edges enclose no area, and edges wholly above or below the box are dropped; y
        // is clipped later, per row, in rowOf.
        if (!(a.y != b.y) || std::max(a.y, b.y) <= top || std::min(a.y, b.y) >= bottom)
            continue;
        const float xa = a.x - left;
        const float xb = b.x - left;
        // Split where the edge crosses the box's sides; each piece then lies
        // on one side, where clamping x keeps the area it encloses.
        float ts[2];
        int cuts = 0;
        // Both sides may be crossed; the cuts are then put in order along the edge from a.
        for (const float side : {0.0f, width}) {
            if ((xa < side && xb > side) || (xa > side && xb < side))
                ts[cuts++] = (side - xa) / (xb - xa);
        }
        if (cuts == 2 && ts[0] > ts[1])
            std::swap(ts[0], ts[1]);
        float px = xa, py = a.y;
        for (int c = 0; c <= cuts; ++c) {
            float qx = xb, qy = b.y;
            if (c < cuts) {
                qx = xa + ts[c] * (xb - xa);
                qy = a.y + ts[c] * (b.y - a.y);
            }
            // Parts left of the box clamp to x = 0 and add full coverage to every pixel, as the
            // real edge would; parts right of it land in cell width, which no pixel sums.
            addSegment(std::clamp(px, 0.0f, width), py, std::clamp(qx, 0.0f, width), qy);
            px = qx;
            py = qy;
        }
    }
}

void PolygonCoverage::addSegment(float xa, float ya, float xb, float yb)
{
    if (!(ya != yb))
        return;
    float dir = 1.0f;
    // Segments run downward; dir keeps the edge's winding sign.
    if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        dir = -1.0f;
    }
    segments_.push_back({xa, ya, yb, (xb - xa) / (yb - ya), dir});
}

void PolygonCoverage::row(int y, CoverageScratch& s) const
{
    rowOf(y, s, false);
}

void PolygonCoverage::selectRows(int y0, int y1, CoverageScratch& s) const
{
    s.crossing.clear();
    const float top = float(y0), bottom = float(y1);
    for (size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].y0 < bottom && segments_[i].y1 > top)
            s.crossing.push_back(int(i));
}

void PolygonCoverage::selectedRow(int y, CoverageScratch& s) const
{
    rowOf(y, s, true);
}

void PolygonCoverage::rowOf(int y, CoverageScratch& s, bool selected) const
{
    const int bw = box_.width();
    // resize zero-fills only new cells; older cells must already be zero, which rowOf keeps by
    // clearing every cell it sums and the two extra cells at the end.
    if (s.acc.size() < size_t(bw) + 2)
        s.acc.resize(size_t(bw) + 2, 0.0f);
    if (s.cov.size() < size_t(bw))
        s.cov.resize(size_t(bw));
    float* acc = s.acc.data();
    uint8_t* cov = s.cov.data();
    std::vector<CoverageRun>& runs = s.runs;
    runs.clear();
    const float width = float(bw);
    const float top = float(y);
    const float bottom = top + 1.0f;
    // Cells the outline touched, as [first, last] pairs; coverage is
    // constant between them.
    std::vector<std::pair<int, int>>& touched = s.touched;
    touched.clear();
    // Each touched pair spans every cell Accumulate wrote for its piece.
    auto add = [&](const Segment& g) __attribute__((always_inline)) {
        if (g.y0 >= bottom || g.y1 <= top)
            return;
        const float ya = std::max(top, g.y0);
        const float yb = std::min(bottom, g.y1);
        const float dy = yb - ya;
        if (!(dy > 0.0f))
            return;
        const float x = std::clamp(g.x0 + (ya - g.y0) * g.dxdy, 0.0f, width);
        const float xn = std::clamp(g.x0 + (yb - g.y0) * g.dxdy, 0.0f, width);
        Accumulate(acc, x, xn, dy * g.dir);
        const int first = FloorOf(std::min(x, xn));
        const int last = std::max(first + 1, CeilOf(std::max(x, xn)));
        touched.emplace_back(first, last);
    };
    if (selected) {
        for (const int i : s.crossing)
            add(segments_[size_t(i)]);
    } else {
        for (const Segment& g : segments_)
            add(g);
    }
    // Rows cross few pieces: sorted by insertion. Held in locals, as the
    // byte stores below could otherwise change them.
    std::pair<int, int>* const stretches = touched.data();
    const size_t count = touched.size();
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && stretches[j] < stretches[j - 1]; --j)
            std::swap(stretches[j], stretches[j - 1]);
    // The absolute sum is clamped to 1: -0.5 gives 128, 1.3 gives 255.
    auto quantise = [](float sum) { return int(std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f); };
    float sum = 0.0f;
    int x = 0;
    size_t t = 0;
    while (x < bw) {
        // Skip to the next touched stretch and merge the ones it overlaps.
        if (t == count) {
            runs.push_back({x, bw, quantise(sum)});
            break;
        }
        int first = std::max(stretches[t].first, x);
        int last = stretches[t].second;
        // Overlapping or adjacent stretches (first <= last + 1) merge, so each gap between them
        // holds at least one pixel of constant coverage.
        for (++t; t < count && stretches[t].first <= last + 1; ++t)
            last = std::max(last, stretches[t].second);
        if (first > x)
            runs.push_back({x, std::min(first, bw), quantise(sum)});
        const int end = std::min(last + 1, bw);
        // Summing clears each cell, leaving acc zero for the next row.
        for (int i = first; i < end; ++i) {
            sum += acc[i];
            acc[i] = 0.0f;
            cov[i] = uint8_t(quantise(sum));
        }
        // A stretch that starts at width, where the outline lies on the right side, yields no run.
        if (end > first)
            runs.push_back({first, end, -1});
        x = std::max(x, end);
    }
    // These two cells lie beyond any pixel, so summing never clears them.
    acc[bw] = 0.0f;
    acc[bw + 1] = 0.0f;
}

void PolygonCoverage::rowPixels(int y, CoverageScratch& s) const
{
    // Constant runs are written out, so cov then holds a byte for each pixel of the row.
    row(y, s);
    for (const CoverageRun& r : s.runs)
        if (r.value >= 0)
            std::fill(s.cov.begin() + r.x0, s.cov.begin() + r.x1, uint8_t(r.value));
}

} // namespace pq
