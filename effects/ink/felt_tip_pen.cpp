/*
 * Turns a picture into a felt-tip drawing on dest. FeltTipRun derives its settings from the five
 * sliders, computes Sobel magnitudes and angles of the grey, lays marker quads over the paper,
 * optionally adds short dark hatch curves along strong edges, and finally multiplies everything by
 * the source alpha. Each pass decides on the calling thread, in order, which strokes exist and
 * where each one's random draws begin; the strokes are then built in parallel from those saved
 * seeds and drawn in row bands. Progress counts gradient rows, marker rows and edge rows against a
 * total fixed in the constructor.
 */
#include "effects/ink/felt_tip_pen.h"

#include "engine/runtime/effect_api.h"
#include "gfx/banded_draw.h"
#include "gfx/luma.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"
#include "platform/tick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pq {
namespace {

// Strokes are drawn in batches, each a strip of about a sixteenth of the
// picture's rows or this many strokes, whichever comes first: large enough
// to keep every thread busy, small enough that progress, intermediate
// pictures and cancellation keep pace with the drawing.
constexpr size_t kBatch = 1u << 18;
constexpr int kStripsPerPicture = 16;
// In a full run, the fewest milliseconds between two intermediate pictures.
constexpr uint32_t kIntermediateMs = 250;
// The upper bound for the stroke length slider.
constexpr int kMaxLengthBase = 400;

inline int Red(gfx::Pixel p)
{
    return int((p >> 16) & 255);
}
inline int Green(gfx::Pixel p)
{
    return int((p >> 8) & 255);
}
inline int Blue(gfx::Pixel p)
{
    return int(p & 255);
}

// Grey of stored bytes, as this effect uses it everywhere.
inline int GreyOf(gfx::Pixel p)
{
    return gfx::Luma601Hundredths(Red(p), Green(p), Blue(p));
}

gfx::Pixel Premultiplied(int a, int r, int g, int b)
{
    // Rounds c * a / 255: a = 128 and c = 200 give 25727 / 255 = 100.
    auto mul = [a](int c) { return gfx::Pixel((c * a + 127) / 255); };
    return gfx::Pixel(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// Channels at the largest value gain up to 40, those at the smallest lose
// half as much, once the spread reaches 35.
void BoostSaturation(int& r, int& g, int& b)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx - mn < 35)
        return;
    // Example: 200, 120, 100 has a spread of 100, so the boost is min(40, 130) = 40; red becomes
    // 240, blue 80 and green stays. Every channel tied at the largest or smallest value changes.
    const int boost = std::clamp(2 * (mx - mn - 35), 0, 40);
    const int r0 = r, g0 = g, b0 = b;
    auto lift = [&](int& c, int before) {
        if (before == mx)
            c = std::min(255, c + boost);
        else if (before == mn)
            c = std::max(0, c - boost / 2);
    };
    lift(r, r0);
    lift(g, g0);
    lift(b, b0);
}

// A marker stroke as the four corners of a quad, with a premultiplied colour.
struct Marker {
    float x[4], y[4];
    gfx::Pixel color;
};

// A quadratic curve from (x0, y0) to (x1, y1) with control point (cx, cy), stroked at the given
// width.
struct Hatch {
    float x0, y0, cx, cy, x1, y1;
    float width;
    gfx::Pixel color;
};

class FeltTipRun {
public:
    FeltTipRun(const gfx::Image& source, gfx::Surface& dest, int p1, int p2, int p3, int p4, int p5, bool preview)
        : source_(source), dest_(dest), preview_(preview), w_(source.width()), h_(source.height()), rng_(RunRandom())
    {
        const int density = std::clamp(p1, 0, 100), opacity = std::clamp(p2, 0, 100);
        p5_ = std::clamp(p5, 0, 100);
        // The grid spacing of stroke starts: density 0 gives round(13.33) = 13, density 100 gives
        // round(0.67) = 1.
        step_ = std::max(1, platform::Round((20.0 - 0.19 * density) / 1.5));
        // Opacity 100 gives 255 and 40 gives 102.
        alpha_ = platform::Round(double(float(opacity / 100.0)) * 255.0);
        // Longer than the slider allows is fine for scripts, up to where a
        // stroke could cross the whole picture.
        lengthBase_ = std::clamp(p3, 2, kMaxLengthBase);
        // A width slider of 20 gives 5; results are kept within 1..25.
        widthBase_ = std::clamp(float(p4 / 4.0), 1.0f, 25.0f);
        // Stronger edge detail lowers the threshold: 30 gives 70, and 95 or more gives 5.
        edgeThreshold_ = std::max(5, 100 - p5_);
        hatchCount_ = std::max(1, platform::Round(p5_ / 20.0));
        edgePass_ = p5_ > 2;
        // One step for each gradient row that is a multiple of 10, each marker row and each
        // edge-pass row that is a multiple of 20. For a height of 400 with step 13: 39 + 31 + 19 =
        // 89.
        total_ = std::max(1, (h_ - 2) / 10 + ((h_ - 1) / step_ + 1) + (edgePass_ ? (h_ - 3) / 20 : 0));
    }

    void run()
    {
        // Set before any work, so the first intermediate picture waits a full interval.
        lastPicture_ = platform::TickMs(); // the first intermediate picture comes 250 ms in
        // Before anything is shown: a picture shown early is the paper.
        prepareCanvas();
        computeGradients();
        CheckCancellation();
        drawMarkerPass();
        // A preview is shown after each pass, so the edge pass appears over finished markers.
        if (preview_)
            ReportFinished(dest_, true);
        CheckCancellation();
        if (edgePass_) {
            drawEdgePass();
            if (preview_)
                ReportFinished(dest_, true);
        }
        CheckCancellation();
        applySourceAlpha();
        if (!preview_)
            UpdateProgressBar(101);
    }

private:
    // Computed in size_t, so large pictures cannot overflow int.
    size_t at(int x, int y) const { return size_t(y) * size_t(w_) + size_t(x); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }

    void updateProgress()
    {
        ++counter_;
        // Never above 100, even if more steps come in than the total counted.
        const int percent = std::min(100, platform::Round(double(counter_) / total_ * 100.0));
        if (preview_) {
            SafeUpdatePreview(dest_, percent);
            return;
        }
        SafeUpdateProgress(percent);
        const uint32_t now = platform::TickMs();
        // Unsigned subtraction stays right when the tick counter wraps.
        if (now - lastPicture_ > kIntermediateMs) {
            lastPicture_ = now;
            ShowIntermediateImage(dest_.snapshot(), -1, Delivery::Queued);
        }
    }

    // Sobel on the grey, left minus right and top minus bottom; the angle
    // runs along the edge. The outer border keeps 0.
    void computeGradients()
    {
        const size_t n = size_t(w_) * size_t(h_);
        magnitude_.assign(n, 0);
        angle_.assign(n, 0.0f);
        // The whole grey is filled before the Sobel pass, because that pass reads the rows above
        // and below each row.
        std::vector<uint8_t> grey(n);
        platform::ParallelForRange(0, h_, 16, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const gfx::Pixel* src = source_.row(y);
                for (int x = 0; x < w_; ++x)
                    grey[at(x, y)] = uint8_t(GreyOf(src[x]));
            }
        });
        // Rows 1..h-2 and columns 1..w-2 only; pictures under 3 pixels in either direction get no
        // gradients.
        platform::ParallelForRange(1, std::max(1, h_ - 1), 16, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t* up = grey.data() + at(0, y - 1);
                const uint8_t* mid = up + w_;
                const uint8_t* down = mid + w_;
                for (int x = 1; x < w_ - 1; ++x) {
                    const int gx =
                        (up[x - 1] + 2 * mid[x - 1] + down[x - 1]) - (up[x + 1] + 2 * mid[x + 1] + down[x + 1]);
                    const int gy = (up[x - 1] + 2 * up[x] + up[x + 1]) - (down[x - 1] + 2 * down[x] + down[x + 1]);
                    // At most 2 * 1020, which fits in 16 bits.
                    magnitude_[at(x, y)] = uint16_t(std::abs(gx) + std::abs(gy));
                    if (gx != 0 || gy != 0)
                        angle_[at(x, y)] = float(std::atan2(double(gy), double(gx)) + 1.5707);
                }
            }
        });
        // Progress and cancellation for this pass come after the work, one step for each row that
        // is a multiple of 10, as total_ counts them.
        for (int y = 1; y <= h_ - 2; ++y) {
            if (y % 10 == 0) {
                CheckCancellation();
                updateProgress();
            }
        }
    }

    // Steps from (x, y) along +-(c, s) until the picture's edge, a strong
    // edge (when the stroke stops at edges) or, past the first fifth of the
    // stroke, a colour too far from the stroke's.
    int walk(int x, int y, double c, double s, int steps, double len, bool stopAtEdges, int limit, int r, int g,
             int b) const
    {
        // Counts the steps taken before the first stop; the colour test starts past a fifth of the
        // stroke's length.
        int count = 0;
        for (int i = 1; i <= steps; ++i) {
            const int sx = x + platform::Round(i * c), sy = y + platform::Round(i * s);
            if (!inside(sx, sy))
                break;
            if (stopAtEdges && magnitude_[at(sx, sy)] > limit)
                break;
            if (i > 0.2 * len) {
                const gfx::Pixel q = source_.pixel(sx, sy);
                // The summed channel difference from the stroke's colour: 200,100,50 against
                // 150,100,0 is 100, so the walk stops there.
                if (std::abs(r - Red(q)) + std::abs(g - Green(q)) + std::abs(b - Blue(q)) > 90)
                    break;
            }
            ++count;
        }
        return count;
    }

    // The marker stroke started at (x, y), from the generator as it stands
    // after the placement draw.
    Marker buildMarker(int x, int y, platform::Random& rng) const
    {
        // The colour is boosted, then lightened by 20 in each channel.
        const gfx::Pixel p = source_.pixel(x, y);
        int r = Red(p), g = Green(p), b = Blue(p);
        BoostSaturation(r, g, b);
        r = std::min(255, r + 20);
        g = std::min(255, g + 20);
        b = std::min(255, b + 20);

        float theta;
        // The draws here are one for the angle off an edge, then length, width and two jitters: 4
        // on an edge and 5 elsewhere. drawMarkerPass skips exactly that many, so the two must
        // change together.
        const bool onEdge = magnitude_[at(x, y)] > 40;
        if (onEdge)
            theta = angle_[at(x, y)];
        else
            theta = float(((rng.randomReal() - 0.5) * 40.0 - 45.0) * 0.01745329252);
        // 0.8 to 2.0 times the length base, and never under 4.
        const float len = float(std::max(4.0, lengthBase_ * (rng.randomReal() * 1.2 + 0.8)));
        // A walk never gets further than the picture is wide or high.
        const int steps = int(std::min<int64_t>(int64_t(w_) + h_ + 2, platform::Round64(len * 0.5)));
        const double c = std::cos(double(theta)), s = std::sin(double(theta));
        const int edgeLimit = std::max(50, edgeThreshold_);
        // A stroke starting on an edge follows it through strong magnitudes; any other stroke
        // stops at them, at a limit of at least 50.
        int forward = walk(x, y, c, s, steps, len, !onEdge, edgeLimit, r, g, b);
        int backward = walk(x, y, -c, -s, steps, len, !onEdge, edgeLimit, r, g, b);
        // Keeps a stroke at least 4 pixels long.
        if (forward + backward < 2)
            forward = backward = 2;
        const float wd = float(std::max(1.5, widthBase_ * (rng.randomReal() * 0.4 + 0.8)));
        // The start moves by up to a quarter of the grid step in each direction.
        const float jx = float((rng.randomReal() - 0.5) * step_ * 0.5);
        const float jy = float((rng.randomReal() - 0.5) * step_ * 0.5);
        const double tx = float(double(x) + jx), ty = float(double(y) + jy);
        // Along the stroke from -backward to forward and across it by half the width, rotated by
        // the angle and moved to the jittered start.
        const double u[4] = {-double(backward), double(forward), double(forward), -double(backward)};
        const double v[4] = {-wd / 2.0, -wd / 2.0, wd / 2.0, wd / 2.0};
        Marker m{};
        for (int k = 0; k < 4; ++k) {
            m.x[k] = float(tx + u[k] * c - v[k] * s);
            m.y[k] = float(ty + u[k] * s + v[k] * c);
        }
        m.color = Premultiplied(alpha_, r, g, b);
        return m;
    }

    // White paper whatever the source's alpha (the last pass cuts the
    // picture to it); a full run with "Erase background" off paints over the
    // current result instead.
    void prepareCanvas()
    {
        if (!preview_) {
            const CanvasBackground background = ReadCanvasBackground();
            if (!background.erase) {
                // Clears to fully transparent first, so only the image underneath shows.
                dest_.clearPixel(0);
                if (!background.under.isNull())
                    dest_.writeImage(background.under, 0, 0);
                return;
            }
        }
        // Opaque white, so the multiplied strokes keep their own colours.
        dest_.clearPixel(0xFFFFFFFFu);
    }

    // One accepted stroke start, with where the generator stands for it.
    struct Start {
        int x, y;
        uint32_t seed; // the generator where this start's draws begin
        int first = 0; // edge pass: index of its first curve
    };

    // Which candidates get a stroke is decided here, in order, together
    // with how many draws each one takes (the walks take none), so the
    // strokes themselves can be worked out in parallel, each from its own
    // point of the generator's sequence.
    void drawMarkerPass()
    {
        std::vector<Start> starts;
        int pendingRows = 0;
        const int strip = std::max(1, h_ / kStripsPerPicture);
        int stripStart = 0;
        for (int y = 0; y < h_; ++y) {
            // Starts lie on a grid of the step size in both directions.
            if (y % step_ != 0)
                continue;
            CheckCancellation();
            ++pendingRows;
            for (int x = 0; x < w_; x += step_) {
                const int l = GreyOf(source_.pixel(x, y));
                // Near-white pixels get no stroke and take no draw.
                if (l > 250)
                    continue;
                // Darker pixels start strokes more often: a grey of 0 always does, and 200 about
                // half the time.
                if (rng_.randomReal() > 1.0 - l / 400.0)
                    continue;
                // The seed is taken after the placement draw, which is where buildMarker expects
                // the generator to stand.
                starts.push_back({x, y, rng_.seed()});
                const int draws = magnitude_[at(x, y)] > 40 ? 4 : 5;
                for (int k = 0; k < draws; ++k)
                    rng_.next();
            }
            // A batch is drawn once it holds kBatch starts or a strip of rows has passed;
            // pendingRows carries their progress steps to the flush.
            if (starts.size() >= kBatch || y - stripStart >= strip) {
                flushMarkers(starts, pendingRows);
                stripStart = y;
            }
        }
        flushMarkers(starts, pendingRows);
    }

    void flushMarkers(std::vector<Start>& starts, int& pendingRows)
    {
        std::vector<Marker> batch(starts.size());
        std::vector<gfx::RowSpan> spans(starts.size());
        // Each start gets its own generator from its saved seed, so the result does not depend on
        // how the work is split among threads.
        platform::ParallelForRange(0, int(starts.size()), 256, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                platform::Random rng(starts[size_t(i)].seed);
                const Marker m = buildMarker(starts[size_t(i)].x, starts[size_t(i)].y, rng);
                batch[size_t(i)] = m;
                spans[size_t(i)] = gfx::RowSpanOf(std::min({m.y[0], m.y[1], m.y[2], m.y[3]}),
                                                  std::max({m.y[0], m.y[1], m.y[2], m.y[3]}), 1.0);
            }
        });
        // DrawInBands receives each stroke's row span along with a callback that fills that
        // stroke's quad.
        gfx::DrawInBands(dest_, spans, [&](gfx::BandCanvas& canvas, int i) {
            const Marker& m = batch[size_t(i)];
            const QPointF quad[4] = {{m.x[0], m.y[0]}, {m.x[1], m.y[1]}, {m.x[2], m.y[2]}, {m.x[3], m.y[3]}};
            canvas.fillPolygon(quad, m.color, gfx::ShapeBlend::Multiply);
        });
        starts.clear();
        // Progress is reported for the rows only after their strokes are drawn.
        for (; pendingRows > 0; --pendingRows)
            updateProgress();
    }

    // Strength of the edge at a magnitude above the threshold, 0..1.
    float edgeStrength(int m) const { return std::min(1.0f, float((m - edgeThreshold_) / 250.0)); }
    // One curve at strength 0; with a count of 3, four at strength 1.
    int hatchCountAt(float s) const { return platform::Round(hatchCount_ * double(s)) + 1; }
    // From 4.5 pixels at strength 0 to 15 at strength 1.
    float hatchLength(float s) const { return float(std::max(3.0, (0.7 * s + 0.3) * 15.0)); }

    // The curves of the edge pixel (x, y) into out[0 .. count), from the
    // generator as it stands before the grey's draw.
    void buildHatches(int x, int y, platform::Random& rng, Hatch* out) const
    {
        const float s = edgeStrength(magnitude_[at(x, y)]);
        // The first draw sets a dark ink grey of 0.4 times the pixel's grey plus or minus 20,
        // within 10..110. Each curve then takes five more draws, matching drawEdgePass's 1 + 5 *
        // count.
        const int v = std::clamp(platform::Round(0.4 * GreyOf(source_.pixel(x, y))) + rng.random(40) - 20, 10, 110);
        // Stronger edges and a higher detail slider give darker ink, within 3..100.
        const int a = std::clamp(platform::Round(8.0 * s) + platform::Round(0.45 * p5_) + 2, 3, 100);
        const gfx::Pixel color = Premultiplied(a, v, v, v);
        const float width = float(0.5 * s + 0.5);
        const float theta = angle_[at(x, y)];
        const float lh = hatchLength(s);
        for (int k = 0, count = hatchCountAt(s); k < count; ++k) {
            const float jx = float((rng.randomReal() - 0.5) * 1.5);
            const float jy = float((rng.randomReal() - 0.5) * 1.5);
            const float lk = float(lh * (0.3 * rng.randomReal() + 0.7));
            // Each curve turns by up to 0.1 radians from the edge and is moved by up to 0.75
            // pixels.
            const float da = float((rng.randomReal() - 0.5) * 0.2);
            const float hx = float(std::cos(double(theta) + da) * lk * 0.5);
            const float hy = float(std::sin(double(theta) + da) * lk * 0.5);
            const float x0 = float(double(x) - hx + jx), y0 = float(double(y) - hy + jy);
            const float x1 = float(double(x) + hx + jx), y1 = float(double(y) + hy + jy);
            const float b = float((rng.randomReal() - 0.5) * 3.0);
            // The control point sits off the chord's middle, perpendicular to it, by up to 0.15 of
            // the chord's length.
            const float cx = float((double(x0) + x1) / 2.0 - b * (double(y1) - y0) * 0.1);
            const float cy = float((double(y0) + y1) / 2.0 + b * (double(x1) - x0) * 0.1);
            out[k] = {x0, y0, cx, cy, x1, y1, width, color};
        }
    }

    // Whether the edge runs on far enough in its own direction for hatching.
    bool edgeContinues(int x, int y, float s) const
    {
        const float theta = angle_[at(x, y)];
        const float lh = hatchLength(s);
        const int ex = x + platform::Round(std::cos(double(theta)) * lh * 0.5);
        const int ey = y + platform::Round(std::sin(double(theta)) * lh * 0.5);
        // The end half a hatch length along the edge must stay 2 pixels inside the picture.
        if (ex < 2 || ex > w_ - 3 || ey < 2 || ey > h_ - 3)
            return false;
        float d = float(std::abs(double(theta) - angle_[at(ex, ey)]));
        // Folds the angle difference into 0..pi, so directions on both sides of the wrap compare
        // as close.
        if (d > 3.141592654)
            d = float(6.283185307 - d);
        return !(d > 0.8);
    }

    void drawEdgePass()
    {
        std::vector<Start> starts;
        int curves = 0;
        int pendingReports = 0;
        const int strip = std::max(1, h_ / kStripsPerPicture);
        int stripStart = 0;
        // Every second row and column, 2 pixels in from the border.
        for (int y = 2; y <= h_ - 3; y += 2) {
            CheckCancellation();
            // One progress step for each row that is a multiple of 20, as total_ counts them.
            if (y % 20 == 0)
                ++pendingReports;
            for (int x = 2; x <= w_ - 3; x += 2) {
                const int m = magnitude_[at(x, y)];
                if (m <= edgeThreshold_)
                    continue;
                // The ink grey's draw is consumed for every pixel over the threshold, even those
                // edgeContinues rejects, so the later seeds depend on it.
                const uint32_t seed = rng_.seed();
                rng_.next(); // the ink grey's draw
                const float s = edgeStrength(m);
                if (!edgeContinues(x, y, s))
                    continue;
                const int count = hatchCountAt(s);
                // first is this start's offset among the batch's curves, and curves is the running
                // total.
                starts.push_back({x, y, seed, curves});
                curves += count;
                for (int k = 0; k < 5 * count; ++k)
                    rng_.next();
            }
            if (size_t(curves) >= kBatch || y - stripStart >= strip) {
                flushHatches(starts, curves);
                stripStart = y;
                for (; pendingReports > 0; --pendingReports)
                    updateProgress();
            }
        }
        flushHatches(starts, curves);
        for (; pendingReports > 0; --pendingReports)
            updateProgress();
    }

    void flushHatches(std::vector<Start>& starts, int& curves)
    {
        // Sized to the batch's curves; each start fills its range, from its first index up to the
        // next start's.
        std::vector<Hatch> batch(static_cast<size_t>(curves));
        std::vector<gfx::RowSpan> spans(static_cast<size_t>(curves));
        platform::ParallelForRange(0, int(starts.size()), 256, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                const Start& st = starts[size_t(i)];
                platform::Random rng(st.seed);
                // The last start's range runs to the batch's curve count.
                const int end = i + 1 < int(starts.size()) ? starts[size_t(i) + 1].first : curves;
                buildHatches(st.x, st.y, rng, batch.data() + st.first);
                for (int k = st.first; k < end; ++k) {
                    const Hatch& h = batch[size_t(k)];
                    spans[size_t(k)] = gfx::RowSpanOf(std::min({h.y0, h.cy, h.y1}), std::max({h.y0, h.cy, h.y1}), 2.0);
                }
            }
        });
        // Reset here, so the next batch starts its curve offsets at 0.
        starts.clear();
        curves = 0;
        gfx::DrawInBands(dest_, spans, [&](gfx::BandCanvas& canvas, int i) {
            const Hatch& h = batch[size_t(i)];
            // The quadratic curve as a polyline fine enough for its length.
            const double chord = std::hypot(double(h.x1) - h.x0, double(h.y1) - h.y0);
            const double bulge = std::hypot(double(h.cx) - (h.x0 + h.x1) / 2.0, double(h.cy) - (h.y0 + h.y1) / 2.0);
            // Enough segments for the length, within 2..16: a chord of 15 with a bulge of 1 gives
            // ceil(19 / 3) = 7. The array holds 16 + 1 points.
            const int segments = std::clamp(int(std::ceil((chord + 4.0 * bulge) / 3.0)), 2, 16);
            QPointF points[17];
            for (int k = 0; k <= segments; ++k) {
                const double t = double(k) / segments, u = 1.0 - t;
                // The quadratic Bézier at t, from the two ends and the control point.
                points[k] = QPointF(u * u * h.x0 + 2.0 * u * t * h.cx + t * t * h.x1,
                                    u * u * h.y0 + 2.0 * u * t * h.cy + t * t * h.y1);
            }
            canvas.strokePolyline(std::span<const QPointF>(points, size_t(segments) + 1), h.width, h.color,
                                  gfx::ShapeBlend::Multiply);
        });
        batch.clear();
    }

    // Every pixel times the source pixel's alpha.
    void applySourceAlpha()
    {
        uchar* const bits = dest_.bits();
        const qsizetype stride = dest_.stride();
        // Limited to the smaller of the two sizes, in case dest and source differ.
        const int w = std::min(w_, dest_.width()), h = std::min(h_, dest_.height());
        platform::ParallelForRange(0, h, 16, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const gfx::Pixel* src = source_.row(y);
                auto* px = reinterpret_cast<gfx::Pixel*>(bits + y * stride);
                for (int x = 0; x < w; ++x) {
                    const uint32_t a = src[x] >> 24;
                    // Opaque source pixels leave dest unchanged.
                    if (a == 255)
                        continue;
                    const gfx::Pixel p = px[x];
                    auto mul = [a](uint32_t c) {
                        const uint32_t v = c * a + 128;
                        // Rounds c * a / 255; 255 at a = 128 gives 128.
                        return (v + (v >> 8)) >> 8;
                    };
                    px[x] = mul(p >> 24) << 24 | mul((p >> 16) & 255) << 16 | mul((p >> 8) & 255) << 8 | mul(p & 255);
                }
            }
        });
    }

    const gfx::Image& source_;
    gfx::Surface& dest_;
    const bool preview_;
    const int w_, h_;
    // The run's generator. Only the serial passes advance it; parallel builders use their own
    // generators seeded from it.
    platform::Random& rng_;
    int p5_ = 0, step_ = 1, alpha_ = 0, lengthBase_ = 2, edgeThreshold_ = 5, hatchCount_ = 1;
    float widthBase_ = 1.0f;
    bool edgePass_ = false;
    int total_ = 1, counter_ = 0;
    uint32_t lastPicture_ = 0;
    // Per-pixel row-major arrays indexed by at(); the border stays 0.
    std::vector<uint16_t> magnitude_;
    std::vector<float> angle_;
};

} // namespace

void FeltTipPen(const gfx::Image& source, gfx::Surface& dest, int p1, int p2, int p3, int p4, int p5,
                           bool preview)
{
    // An empty source or dest leaves dest untouched.
    if (source.isNull() || dest.isNull() || source.width() <= 0 || source.height() <= 0)
        return;
    FeltTipRun(source, dest, p1, p2, p3, p4, p5, preview).run();
}

} // namespace pq
