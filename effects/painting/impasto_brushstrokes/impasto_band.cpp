/*
 * Paints one horizontal band of the working picture for one impasto pass. PassValuesFor turns the
 * settings and pass number into brush size, scan window, grid and thresholds. BandsFor cuts the
 * working height into at most 32 bands, each getting its own generator seed from BandSeed.
 * PaintBand runs a BandPainter, which picks places either on a jittered grid (early passes) or by
 * weighted random sampling (late, stochastic passes). At each place it scores many mark cells and
 * angles with ScoreStamp and commits the best one to both the working canvas and the full-size
 * Dest held in SharedRun. Scoring of large tries and the laying of stamps can be spread over a
 * StampCrew, and every band adds its work to the shared run_.work counter.
 */
#include "effects/painting/impasto_brushstrokes/impasto_band.h"

#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_gain.h"
#include "effects/shared/stamp_lay.h"
#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace pq::impasto {
namespace {

// Relief strength handed to StampLay::relieve for brushes over 15 pixels.
constexpr int kStrength = 30;
constexpr int kMaxBands = 32;
// Starting best score; a try needs a gain above the threshold and a score above this to be chosen.
constexpr int64_t kNoScore = -2147483647;
// A place whose tries sample at least this many points in all hands them
// to the crew, in tasks of about kTaskPoints; fewer are scored by the
// band's own thread.
constexpr int64_t kCrewPoints = 32768;
// Example: 9 tries sampling 36000 points in all get per = 8192 * 9 / 36000 = 2 tries per task, so
// 5 tasks.
constexpr int64_t kTaskPoints = 8192;

// Half side of the full-size commit window of a stamp.
int FullReach(int brushSize)
{
    // Brush 30 gives round(21) + 2 = 23.
    return platform::Round(brushSize * 0.7) + 2;
}

class BandPainter {
public:
    BandPainter(const SharedRun& run, const PassValues& pv, const Band& band, uint32_t seed, StampCrew* crew)
        : run_(run), s_(run.settings), pv_(pv), band_(band), rng_(seed), crew_(crew), side_(run.settings.scratchSize),
          c_(side_ / 2), workW_(s_.workWidth), workH_(s_.workHeight)
    {
        // The scan window is a square of half side scanLimit around the scratch centre, clipped to
        // the scratch square.
        const int scanStart = std::max(c_ - pv.scanLimit, 0);
        const int scanEnd = std::min(side_ - 1, c_ + pv.scanLimit);
        window_ = QRect(QPoint(scanStart, scanStart), QPoint(scanEnd, scanEnd));
        const int v = FullReach(pv.brushSize);
        // The full-size window, also centred on the scratch centre, is clipped to the scratch
        // square the same way.
        fullWindow_ = QRect(QPoint(c_ - v, c_ - v), QPoint(c_ + v, c_ + v)).intersected(QRect(0, 0, side_, side_));
        stamp_.opacity = s_.opacity;
        stamp_.sampling = StampSampling::LinearMipmap;
        stamp_.trimToInk = true;
    }

    void paint()
    {
        // Dirty tiles are found once, from the canvas as it stands before this band's first layer.
        if (pv_.stochastic)
            collectDirtyTiles();
        for (int layer = 1; layer <= pv_.densityLayers && !IsEffectCancelled(); ++layer) {
            if (pv_.stochastic)
                stochasticLayer();
            else
                systematicLayer(layer);
        }
    }

private:
    gfx::Pixel sourceAt(int x, int y) const { return run_.workSource.row(y)[x]; }
    gfx::Pixel canvasAt(int x, int y) const { return run_.workCanvas->row(y)[x]; }

    void systematicLayer(int layer)
    {
        // The first layer is not shifted; later layers shift the grid by up to one step each way
        // so their places fall between earlier ones.
        const int grid = pv_.gridStep;
        int dx = 0, dy = 0;
        if (layer > 1) {
            dx = rng_.random(grid);
            dy = rng_.random(grid);
        }
        // Only the first row gets dx; each later row restarts x with a new random offset of up to
        // half a step. A dy large enough to pass the band's bottom ends the layer at once.
        int y = band_.top + rng_.random(grid / 2) + dy;
        int x = rng_.random(grid / 2) + dx;
        for (;;) {
            if (IsEffectCancelled() || y >= band_.bottom)
                return;
            if (x >= workW_) {
                y += grid;
                x = rng_.random(grid / 2);
                continue;
            }
            const gfx::Pixel s = sourceAt(x, y);
            // Pixels with alpha under 10 are never painted. skipCheck places a stamp at every grid
            // point; otherwise a stamp goes only where the canvas still differs from the source by
            // at least skipLimit.
            if (int(s >> 24) >= 10 && (pv_.skipCheck || PixelError(s, canvasAt(x, y)) >= s_.skipLimit))
                placeAt(x, y);
            x += grid;
        }
    }

    void stochasticLayer()
    {
        const int rows = band_.bottom - band_.top;
        // Iterations 50 gives 8 * 0.25 + 0.002 = 2.002. A 1000-wide band of 100 rows with work
        // brush 10 then asks for 1000 * 100 / 100 * 2.002 ≈ 2002 places.
        const double density = 8.0 * (s_.iterations / 100.0) * (s_.iterations / 100.0) + 0.002;
        const int64_t count = std::clamp<int64_t>(
            platform::Round64(double(workW_) * rows / std::max(pv_.workBrushSize * pv_.workBrushSize, 1) * density), 1,
            100000);
        int64_t placed = 0, attempts = 0;
        for (;;) {
            if (IsEffectCancelled())
                return;
            ++attempts;
            // Tries are capped at 20 times the place count, so a layer whose chances are all small
            // still ends.
            if (attempts > 20 * count || placed >= count)
                return;
            int x, y;
            // When dirty tiles exist, about four places in five come from them.
            const bool fromTile = !tiles_.empty() && rng_.random(100) < 80;
            if (fromTile) {
                const QRect& t = tiles_[size_t(rng_.random(int(tiles_.size())))];
                y = t.top() + rng_.random(std::max(t.height(), 1));
                x = t.left() + rng_.random(std::max(t.width(), 1));
            } else {
                y = band_.top + rng_.random(rows);
                x = rng_.random(workW_);
            }
            if (y < band_.top || y >= band_.bottom || x < 0 || x >= workW_)
                continue;
            const gfx::Pixel s = sourceAt(x, y);
            const int err = PixelError(s, canvasAt(x, y));
            int p;
            if (fromTile) {
                // p is the chance out of 255 of keeping the place, and values over 255 are capped.
                // A tile place is kept with p 100 when its error is under 31, and with the cap
                // otherwise.
                p = err < 31 ? 100 : 300;
            } else {
                const int magnitude = run_.gradients.cellOf(x, y, workW_, workH_).magnitude;
                // Away from tiles the gradient magnitude is the base chance. Error more than 20
                // over the limit lifts it to the cap, error just over the limit lifts a magnitude
                // under 100 to 120, and a flat area already within the limit falls to 5.
                p = magnitude;
                if (err > s_.skipLimit + 20)
                    p = 300;
                else if (err > s_.skipLimit && p < 100)
                    p = 120;
                if (err < s_.skipLimit && magnitude < 20)
                    p = 5;
            }
            if (rng_.random(255) >= std::min(p, 255))
                continue;
            // An accepted place counts toward the layer's total even when its alpha under 10 stops
            // any stamp being laid.
            ++placed;
            if (int(s >> 24) >= 10)
                placeAt(x, y);
        }
    }

    // Tiles of the band whose sampled colour error exceeds the skip limit.
    void collectDirtyTiles()
    {
        // Tiles are at least 32 pixels square and are cut short at the band's right and bottom
        // edges.
        const int side = std::max(pv_.workBrushSize, 32);
        for (int top = band_.top; top < band_.bottom; top += side)
            for (int left = 0; left < workW_; left += side) {
                const QRect tile(left, top, std::min(side, workW_ - left), std::min(side, band_.bottom - top));
                int64_t sum = 0, samples = 0;
                // Samples every 4th pixel on positions that are multiples of 4 and sums the
                // absolute red, green and blue differences. A tile is kept when the mean of those
                // three-channel sums exceeds skipLimit.
                for (int y = (tile.top() + 3) / 4 * 4; y <= tile.bottom(); y += 4)
                    for (int x = (tile.left() + 3) / 4 * 4; x <= tile.right(); x += 4) {
                        const gfx::Pixel s = sourceAt(x, y), d = canvasAt(x, y);
                        sum += std::abs(int((s >> 16) & 255) - int((d >> 16) & 255)) +
                               std::abs(int((s >> 8) & 255) - int((d >> 8) & 255)) +
                               std::abs(int(s & 255) - int(d & 255));
                        ++samples;
                    }
                if (samples > 0 && sum / samples > s_.skipLimit)
                    tiles_.push_back(tile);
            }
    }

    double directionAt(int x, int y)
    {
        const GradientInfo& g = run_.gradients.cellOf(x, y, workW_, workH_);
        // A weak gradient (under 16) gives a random direction; otherwise the stroke turns a
        // quarter turn from the gradient's angle.
        if (g.magnitude < 16)
            return rng_.randomReal() * 2.0 * std::numbers::pi;
        return double(g.angle) + std::numbers::pi / 2.0;
    }

    void placeAt(int x, int y)
    {
        const double direction = directionAt(x, y);
        stamp_.colour = sourceAt(x, y);
        stamp_.width = stamp_.height = pv_.workBrushSize;
        const QRect onCanvas = WindowOnCanvas(window_, c_, x, y, workW_, workH_);
        const int k = pv_.checkStep;
        // The scoring grid starts at the first multiple of checkStep inside the window, so every
        // try samples the same points.
        const QRect grid(QPoint((onCanvas.left() + k - 1) / k * k, (onCanvas.top() + k - 1) / k * k),
                         onCanvas.bottomRight());
        // Row pitches are given in pixels, not bytes.
        const StampTarget target{run_.workSource.row(0), run_.workSource.stride() / qsizetype(sizeof(gfx::Pixel)),
                                 run_.workCanvas->row(0), run_.workCanvas->stride() / qsizetype(sizeof(gfx::Pixel)),
                                 x, y};
        // Every try's cell and angle first (blank cells gain nothing at any
        // angle), then their scores, on the crew when they sample many
        // points.
        tries_.clear();
        for (int i = 0; i < pv_.refineCount; ++i) {
            // The cell is drawn before the blank check, so blank cells still use up one draw each.
            const int cell = rng_.random(int(run_.cells.size()));
            const double base = direction - run_.angles[size_t(cell)];
            if (run_.cells[size_t(cell)].isBlank())
                continue;
            for (int side = -pv_.sideSteps; side <= pv_.sideSteps; ++side)
                tries_.push_back({cell, base + side * (std::numbers::pi / 36.0), 0, 0});
        }
        // Each try writes only its own entry, and each task works on its own copy of the stamp, so
        // tasks over different ranges never touch the same data.
        auto score = [&](int from, int to) {
            Stamp stamp = stamp_;
            for (int j = from; j < to; ++j) {
                Try& t = tries_[size_t(j)];
                stamp.cell = &run_.cells[size_t(t.cell)];
                stamp.angle = t.angle;
                const StampErrorSums e = ScoreStamp(stamp, side_, grid, k, target).errors;
                t.gain = e.before - e.after;
                // A try that samples no points gets the largest mean, which makes its score as low
                // as it can be.
                t.meanNew = e.count > 0 ? e.after / e.count : 2147483647;
            }
        };
        // An estimate of the points sampled, added to the run's shared work count.
        const int64_t points = int64_t(grid.width() / k + 1) * (grid.height() / k + 1) * int64_t(tries_.size());
        run_.work.fetch_add(points, std::memory_order_relaxed);
        if (crew_ && points >= kCrewPoints && crew_->size() > 1) {
            const int n = int(tries_.size());
            const int per = int(std::clamp<int64_t>(kTaskPoints * n / std::max<int64_t>(points, 1), 1, n));
            CrewTasks tasks((n + per - 1) / per, [&](int b) { score(b * per, std::min(n, (b + 1) * per)); });
            // The selection below reads every gain, so all tasks must be finished first.
            crew_->post(tasks);
            crew_->finish(tasks);
        } else {
            score(0, int(tries_.size()));
        }
        int64_t best = kNoScore;
        int bestCell = -1;
        double bestAngle = 0.0;
        for (const Try& t : tries_) {
            // Gain 500 with a mean new error of 40 scores 420. Ties keep the earlier try because
            // the comparison is strict.
            const int64_t score = t.gain - 2 * t.meanNew;
            if (t.gain > pv_.threshold && score > best) {
                best = score;
                bestCell = t.cell;
                bestAngle = t.angle;
            }
        }
        if (bestCell >= 0)
            commit(x, y, bestCell, bestAngle, onCanvas);
    }

    // The relief window of a stamp, cut to what will be committed.
    QRect reliefWindow(const QRect& committed) const
    {
        // The reach is kept at least 1 pixel away from the scratch square's edges.
        const int reach = pv_.brushSize / 2 + 2;
        const int lo = std::max(c_ - reach, 1), hi = std::min(c_ + reach, side_ - 2);
        return QRect(QPoint(lo, lo), QPoint(hi, hi)).intersected(committed);
    }

    // Lays the stamp on the working canvas and, at full size, on Dest: one
    // lay onto both when they are the same size.
    void commit(int x, int y, int cell, double angle, const QRect& onCanvas)
    {
        const bool relief = pv_.brushSize > 15;
        stamp_.cell = &run_.cells[size_t(cell)];
        stamp_.angle = angle;
        stamp_.width = stamp_.height = pv_.workBrushSize;
        const int sf = s_.scaleFactor;
        gfx::Surface& dest = *run_.dest;
        const QRect onDest = WindowOnCanvas(fullWindow_, c_, x * sf, y * sf, dest.width(), dest.height());
        // The working lay reaches one pixel past its commit window on every side.
        StampLay work(stamp_, side_, onCanvas.adjusted(-1, -1, 1, 1), onCanvas, x, y);
        if (relief)
            work.relieve(pv_.brushSize, kStrength, reliefWindow(onCanvas));
        work.onto(*run_.workCanvas);
        run_.work.fetch_add(int64_t(work.reach().width()) * work.reach().height(), std::memory_order_relaxed);
        // At scale 1 with matching windows and canvas sizes, a single lay writes both canvases,
        // saving a second pass.
        if (sf == 1 && onDest == onCanvas && dest.size() == run_.workCanvas->size()) {
            work.onto(dest);
            work.lay(crew_);
            return;
        }
        work.lay(crew_);
        // At a reduced working scale the full-size stamp is drawn at the pass's full brush size;
        // the next commit sets the working size again.
        if (sf != 1)
            stamp_.width = stamp_.height = pv_.brushSize;
        // The full-size lay is centred on the place scaled up by sf.
        StampLay full(stamp_, side_, sf != 1 ? onDest.adjusted(-1, -1, 1, 1) : onCanvas.adjusted(-1, -1, 1, 1), onDest,
                      x * sf, y * sf);
        if (relief)
            full.relieve(pv_.brushSize, kStrength, reliefWindow(sf != 1 ? onDest : onCanvas));
        full.onto(dest);
        run_.work.fetch_add(int64_t(full.reach().width()) * full.reach().height(), std::memory_order_relaxed);
        full.lay(crew_);
    }

    const SharedRun& run_;
    const ImpastoSettings& s_;
    const PassValues& pv_;
    const Band band_;
    platform::Random rng_;
    StampCrew* crew_; // none when the band runs alone
    const int side_;
    const int c_;
    const int workW_, workH_;
    QRect window_;
    QRect fullWindow_;
    Stamp stamp_;
    struct Try {
        int cell;
        double angle;
        int64_t gain, meanNew;
    };
    std::vector<Try> tries_;
    std::vector<QRect> tiles_;
};

} // namespace

PassValues PassValuesFor(const ImpastoSettings& s, int pass, bool doClear)
{
    PassValues pv;
    pv.pass = pass;
    // f falls from 1 at pass 0 toward 0 at the last pass, and the brush shrinks with f^4. With
    // sizes 10..100 over 10 passes, pass 5 gives f^4 = 0.0625 and 10 + round(5.625) = 16.
    const double f = double(s.passes - pass) / std::max(s.passes, 1);
    pv.brushSize = s.minSize + platform::Round((s.maxSize - s.minSize) * (f * f * f * f));
    // The working brush is the brush divided by the scale factor, but never under 1 pixel.
    pv.workBrushSize = std::max(pv.brushSize / s.scaleFactor, 1);
    // With 10 passes, passes 8 and 9 are stochastic.
    pv.stochastic = pass > s.passes * 0.7;
    pv.scanLimit = platform::Round(pv.workBrushSize * 0.7) + 2;
    pv.skipCheck = pass == 0 && doClear;
    // Work brush 10 needs a gain above round(35) = 35.
    pv.threshold = platform::Round64(double(pv.workBrushSize) * pv.workBrushSize * 0.35);
    const int wbs = pv.workBrushSize;
    pv.checkStep = wbs > 80 ? 5 : wbs > 40 ? 4 : wbs > 20 ? 3 : wbs > 8 ? 2 : 1;
    pv.refineCount = s.refineBase;
    pv.sideSteps = 4;
    if (wbs < 10) {
        pv.refineCount = 1;
        pv.sideSteps = 0;
    } else if (wbs < 40) {
        pv.refineCount = std::max(s.refineBase / 2, 1);
        pv.sideSteps = 1;
    }
    if (pv.stochastic) {
        pv.gridStep = 1;
        pv.densityLayers = 1;
    } else {
        // Work brush 20 gives a grid step of 16; the step is never under 2.
        pv.gridStep = std::max(platform::Round(wbs * 0.8), 2);
        pv.densityLayers = s.iterations < 40 ? 1 : s.iterations < 80 ? 2 : 3;
    }
    return pv;
}

std::vector<Band> BandsFor(const ImpastoSettings& s, const PassValues& pv)
{
    // Rows of the working picture a stamp centred on one row may read or
    // write: its window, and its full-size window mapped back.
    const int sf = s.scaleFactor;
    // Stamp reach in working rows, whichever is larger: the scan limit, or the full-size reach
    // divided by sf and rounded up, plus one row.
    const int reach = std::max(pv.scanLimit, (FullReach(pv.brushSize) + sf - 1) / sf) + 1;
    // count is at most workHeight / (2 * reach), so every band is at least 2 * reach rows tall,
    // except the single band of a picture shorter than that. A stamp centred in one band therefore
    // reaches only into its neighbours.
    const int count = std::clamp(s.workHeight / std::max(2 * reach, 1), 1, kMaxBands);
    std::vector<Band> bands;
    const int rows = s.workHeight / count;
    for (int i = 0; i < count; ++i)
        bands.push_back({i * rows, i == count - 1 ? s.workHeight : (i + 1) * rows});
    return bands;
}

uint32_t BandSeed(uint32_t runSeed, int pass, int band)
{
    // SplitMix64 of the three numbers.
    uint64_t z = (uint64_t(runSeed) << 32) ^ (uint64_t(uint32_t(pass)) << 16) ^ uint64_t(uint32_t(band));
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
}

void PaintBand(const SharedRun& run, const PassValues& pv, const Band& band, uint32_t seed, StampCrew* crew)
{
    // Nothing is painted when there are no mark cells or the band has no rows.
    if (run.cells.empty() || band.bottom <= band.top)
        return;
    BandPainter(run, pv, band, seed, crew).paint();
}

} // namespace pq::impasto
