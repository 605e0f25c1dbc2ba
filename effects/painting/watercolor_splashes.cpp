// Watercolor splashes: the lead thread plans the steps of a level in the
// generator's order (a grid point or the worst of a few random points, the
// place's base angle and its tries' draws) ahead of the one it lays, while
// the crew (effects/shared/stamp_crew.h) scores the tries with no surface,
// in parts of their rows (stamp_tries.h). Steps are taken in order, so the
// picture is the one a serial run gives: a scattered step whose candidate
// points a stamp laid since may have changed is planned again and, if it
// now goes elsewhere, so is everything after it; a part scored against
// pixels a laid stamp has changed is scored again (stamp_guard.h); a place
// whose tries end early leaves the generator elsewhere, so what was planned
// after it is dropped. A chosen stamp is laid in one pass (stamp_lay.h), in
// blocks on the crew when large. The first grid on a cleared canvas
// measures nothing: its stamps are planned whole and laid band by band of
// canvas rows on the crew. A measured level runs in short stretches, each
// with the crew's helpers or alone, whichever cost less when last tried
// (stamp_pace.h); a stretch that tries the other way is kept shorter.

#include "effects/painting/watercolor_splashes.h"

#include "effects/shared/brush_stamps.h"
#include "effects/shared/stamp_cell_cache.h"
#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_gain.h"
#include "effects/shared/stamp_guard.h"
#include "effects/shared/stamp_lay.h"
#include "effects/shared/stamp_pace.h"
#include "effects/shared/stamp_tries.h"
#include "engine/runtime/effect_api.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <numbers>
#include <vector>

namespace pq {
namespace {

constexpr int kSide = 778; // Round(512 * 1.5) + 10
constexpr int64_t kNoGain = -2147483647;
constexpr int64_t kCovered = 100000;
constexpr double kDegree = std::numbers::pi / 180.0;
// Tries per place, at most (8, and 2 more for large stamps).
constexpr int kMostTries = 10;
// Sampled points a scoring task works on, about: big tries are split into
// parts, small ones go several to a task.
constexpr int64_t kTaskPoints = 2048;
// Scoring tasks planned ahead for each member of the crew, and places
// planned ahead at most.
constexpr int kTasksAhead = 4;
constexpr int kMostAhead = 64;
// A measured phase runs helped or alone in stretches of about this long
// (ms): long enough to weigh, short enough that one going the costlier way
// costs little.
constexpr double kStretchMs = 40.0;
// A stretch that tries the way not known to be cheaper lasts a fraction of
// that: where it loses (helpers on a small canvas spoil each other's plans
// with every stamp) it costs little.
constexpr double kTryingShare = 1.0 / 8.0;
std::atomic<double> gStretchMs{kStretchMs};

struct Settings {
    int minSize = 0;
    int maxSize = 0;
    float opacity = 1.0f;
    int triesBase = 1;
    int candidates = 10;
    float spacing = 1.0f;
    int levels = 10;
    bool earlyExit = true;
    int quality = 0;
};

struct LevelValues {
    int size = 0;
    bool gridPhase = false;
    int step = 1;
    int first = 0, last = 0;
    int tries = 1;
    int errThr = 2;
    bool firstCover = false;
    int64_t gainThr = 0;
    int sub = 2;
};

Settings Derive(int p1, int p2, int p3, int p4, int p5)
{
    Settings s;
    p2 = std::max(p2, p1);
    s.minSize = std::clamp(platform::Round(p1 * 5.12), 3, 512);
    // At least the smallest stamp: sizes of 0 would paint nothing, on a grid
    // of one place per pixel.
    s.maxSize = std::clamp(platform::Round(p2 * 5.12), 3, 512);
    s.minSize = std::min(s.minSize, s.maxSize);
    s.opacity = std::max(float(p5) / 100.0f, 0.1f);
    s.triesBase = p4 < 20 ? 1 : p4 < 50 ? 2 : p4 < 70 ? 3 : p4 < 90 ? 5 : 8;
    s.candidates = p4 > 80 ? 30 : p4 > 50 ? 20 : 10;
    s.spacing = float(std::max(p3, 1)) / 15.0f + 0.8f;
    s.levels = platform::Round(p4 / 100.0 * 4.0) + 10;
    s.earlyExit = p4 < 75;
    s.quality = p4;
    return s;
}

class SplashPainter {
public:
    SplashPainter(const gfx::Image& source, gfx::Surface& dest, const Settings& s, bool preview, bool doClear,
                  const SheetCells& sheet)
        : src_(source), dest_(dest), s_(s), preview_(preview), doClear_(doClear), w_(source.width()),
          h_(source.height()), cells_(sheet.cells), angles_(sheet.angles), rng_(RunRandom())
    {
        gradients_ = BuildGradientMap(source);
    }

    void paint()
    {
        StampCrew::Run(platform::ThreadPoolWorkerCount(), [this](StampCrew& crew) {
            StampGuard guard(crew.size(), QSize(w_, h_));
            // Helpers of small stamps may cost more than they give even on
            // a quiet machine: the run compares from the start.
            StampPace pace(crew, true);
            crew_ = &crew;
            guard_ = &guard;
            pace_ = &pace;
            for (int k = 0; k <= s_.levels; ++k) {
                CheckCancellation();
                target_ = {src_.row(0), src_.stride() / qsizetype(sizeof(gfx::Pixel)), dest_.row(0),
                           dest_.stride() / qsizetype(sizeof(gfx::Pixel)), 0, 0};
                const LevelValues lv = levelValues(k);
                runPhase(lv, lv.gridPhase);
                const int pct = platform::Round(double(k + 1) / (s_.levels + 1) * 100.0) + 1;
                if (preview_)
                    SafeUpdatePreview(dest_, pct);
                else
                    ShowIntermediateImage(dest_.snapshotReusing(snapshots_), std::min(pct, 100), Delivery::Queued);
            }
        });
    }

private:
    static int centre() { return kSide / 2; }

    LevelValues levelValues(int k) const
    {
        LevelValues lv;
        const float t = float(s_.levels - k) / float(s_.levels);
        lv.size = s_.minSize + platform::Round(float(s_.maxSize - s_.minSize) * (t * (t * t)));
        lv.gridPhase = t > 0.87f;
        lv.step = std::max(platform::Round(lv.size / s_.spacing), 1);
        const int v = platform::Round(lv.size * 0.7) + 2;
        lv.first = std::max(centre() - v, 0);
        lv.last = std::min(centre() + v, kSide - 1);
        lv.tries = s_.triesBase + (lv.size > 40 ? 2 : 0);
        const int r = platform::Round(double(s_.maxSize - lv.size) / std::max(s_.maxSize - s_.minSize, 1) * 50.0);
        lv.errThr = std::max(s_.quality > 70 ? r - 7 : r + 3, 2);
        if (!doClear_)
            lv.errThr /= 2;
        lv.firstCover = k == 0 && doClear_;
        lv.gainThr = platform::Round64(double(lv.size) * lv.size * 0.1);
        if (!doClear_)
            lv.gainThr /= 4;
        lv.sub = lv.size > 50 ? 4 : lv.size > 30 ? 3 : 2;
        return lv;
    }

    // Where a phase stands: the scatter's step count, the grid's row and
    // next column.
    struct Cursor {
        int i = 0;
        int y = 0, x = 0;
    };
    enum class StepKind { Done, Skip, Place };

    // One step of the phase from `cursor`, its draws taken from `rng`: the
    // grid's next point, or the scatter's worst of a few random points.
    // A scattered step always draws the same numbers; only what it makes of
    // them reads the canvas.
    StepKind advance(const LevelValues& lv, bool grid, int count, platform::Random& rng, Cursor& cursor, int& x,
                     int& y) const
    {
        if (grid) {
            while (cursor.y < h_) {
                if (cursor.x < w_) {
                    x = cursor.x;
                    y = cursor.y;
                    cursor.x += lv.step;
                    return StepKind::Place;
                }
                cursor.y += lv.step;
                if (cursor.y < h_)
                    cursor.x = rng.random(lv.step);
            }
            return StepKind::Done;
        }
        if (cursor.i >= count)
            return StepKind::Done;
        ++cursor.i;
        int bestErr = -1;
        x = y = 0;
        for (int c = 0; c < s_.candidates; ++c) {
            const int cx = rng.random(w_);
            const int cy = rng.random(h_);
            const int err = PixelError(src_.row(cy)[cx], dest_.row(cy)[cx]);
            if (err > bestErr) {
                bestErr = err;
                x = cx;
                y = cy;
            }
        }
        return bestErr >= lv.errThr ? StepKind::Place : StepKind::Skip;
    }

    struct Try {
        int cell = 0;
        double angle = 0.0;
    };

    // A place as planned: its point, the stamp's base angle, the generator
    // once that is drawn, its tries and the part of the canvas it covers.
    struct PlannedPlace {
        int x = 0, y = 0;
        double base = 0.0;
        platform::Random afterBase;
        std::array<Try, kMostTries> tries{};
        QRect onCanvas;
        QRect sampled; // stamp rows and columns that are multiples of Sub
    };

    // A step as planned, with the planner's state before it (to plan it
    // again) and after it.
    struct Step {
        StepKind kind = StepKind::Done;
        platform::Random before;
        Cursor cursorBefore;
        int laid = 0; // stamps laid when it was planned
        PlannedPlace place;
        platform::Random after; // every try drawn
        Cursor cursor;
        ScoredTries tries;
    };

    // Runs a phase: steps are planned ahead and taken in order. Plans reach
    // as many places as the last run between two places that stopped them
    // (doubled while none stops them). Alone, or when every place stops
    // them, one place is planned at a time and its tries are handed out one
    // at a time: once one gains enough, the others are never measured. A
    // measured phase runs in stretches of about kStretchMs, each helped or
    // alone (StampPace); a stretch ends where the plans stop, or drops them.
    void runPhase(const LevelValues& lv, bool grid)
    {
        const int count =
            grid ? 0
                 : int(std::clamp<int64_t>(platform::Round64(double(w_) * h_ * 3.0 / (double(lv.size) * lv.size)), 200,
                                           30000));
        const bool measured = !(grid && lv.firstCover);
        Cursor cursor;
        if (grid) {
            cursor.y = rng_.random(lv.step);
            if (cursor.y < h_)
                cursor.x = rng_.random(lv.step);
        }
        if (!measured) {
            layUnmeasured(lv, cursor);
            return;
        }
        platform::Random planRng = rng_;
        Cursor planCursor = cursor;
        std::deque<Step> steps;
        bool ended = false;
        int placesAhead = 0, tasksAhead = 0;
        PlanReach reach(kMostAhead);
        pace_->begin();
        const struct EndPace {
            StampPace& pace;
            ~EndPace() { pace.end(); }
        } endPace{*pace_};
        bool alone = !pace_->helped();
        bool trying = pace_->trying();
        double stretchFrom = StampPace::Now();
        const double stretchMs = gStretchMs.load(std::memory_order_relaxed);
        const int target = kTasksAhead * crew_->size();
        for (;;) {
            // Planned in bursts. Nobody is woken for them: helpers awake
            // take them, and the lead wakes one when it finds a task of
            // the front placement untaken.
            if (!ended && placesAhead < reach.get() && (tasksAhead < target / 2 || placesAhead == 0)) {
                while (!ended && placesAhead < reach.get() && (tasksAhead < target || placesAhead == 0)) {
                    Step& step = steps.emplace_back();
                    plan(lv, grid, count, measured, !alone && reach.get() > 1, planRng, planCursor, step);
                    ended = step.kind == StepKind::Done;
                    if (step.kind == StepKind::Place) {
                        ++placesAhead;
                        tasksAhead += step.tries.tasks();
                    }
                }
            }
            Step& step = steps.front();
            if (step.kind == StepKind::Done) {
                rng_ = step.after;
                return;
            }
            if (step.kind == StepKind::Place) {
                --placesAhead;
                tasksAhead -= step.tries.tasks();
            }
            bool early = false;
            if (!holds(lv, grid, count, step)) {
                planRng = step.before;
                planCursor = step.cursorBefore;
                early = true;
            } else if (step.kind == StepKind::Skip) {
                rng_ = step.after;
            } else {
                CheckCancellation();
                reach.counted();
                early = settle(lv, measured, alone, step, steps);
                if (early) {
                    planRng = rng_;
                    planCursor = step.cursor;
                }
            }
            // A stretch ends where the plans stop anyway; alone, where
            // little is planned; helped, when no stop comes for long; a
            // trying one, soon.
            const double now = StampPace::Now();
            const double stretch = now - stretchFrom;
            const bool due = trying ? stretch >= stretchMs * kTryingShare
                                    : stretch >= stretchMs && (early || alone || stretch >= 4 * stretchMs);
            if (!early && !due) {
                steps.pop_front();
                reach.kept(alone);
                continue;
            }
            if (!early) {
                // The plans restart after the front step, as after a stop.
                planRng = rng_;
                planCursor = step.cursor;
            }
            if (due) {
                // One look at the clock ends a stretch and starts the next.
                pace_->end(crew_->helpedNs(), crew_->waitedNs(), now);
                pace_->begin(crew_->helpedNs(), crew_->waitedNs(), now);
                alone = !pace_->helped();
                trying = pace_->trying();
                stretchFrom = now;
            }
            reach.stopped(alone);
            ended = false;
            steps.clear();
            placesAhead = tasksAhead = 0;
        }
    }

    // A grid that covers a cleared canvas measures nothing: every try gains
    // as much, so every place lays its first, and where the stamps go never
    // depends on the canvas. They are all planned first, then laid in order
    // band by band of canvas rows on the crew: every pixel takes its stamps
    // in the same order.
    void layUnmeasured(const LevelValues& lv, Cursor cursor)
    {
        std::vector<StampLay> lays;
        for (;;) {
            platform::Random drawn = rng_;
            PlannedPlace p;
            if (advance(lv, true, 0, drawn, cursor, p.x, p.y) == StepKind::Done) {
                rng_ = drawn;
                break;
            }
            planPlace(lv, drawn, p);
            const bool over = s_.earlyExit && kCovered > 2 * lv.gainThr;
            if (over && lv.tries > 1) {
                rng_ = p.afterBase;
                nextTry(rng_, p.base);
            } else {
                rng_ = drawn;
            }
            if (kCovered > lv.gainThr)
                lays.push_back(layOf(lv, p, p.tries[0].cell, p.tries[0].angle));
        }
        CheckCancellation();
        const int bands = std::clamp(h_ / 16, 1, 8 * crew_->size());
        CrewTasks tasks(bands, [&](int b) {
            const int top = int(int64_t(h_) * b / bands), bottom = int(int64_t(h_) * (b + 1) / bands) - 1;
            for (const StampLay& lay : lays)
                lay.layCanvasRows(top, bottom);
        });
        if (crew_->size() > 1)
            crew_->post(tasks);
        crew_->finish(tasks);
    }

    // Plans a step on the canvas as it is: a place's tries, when measured,
    // are handed to the crew when `share`.
    void plan(const LevelValues& lv, bool grid, int count, bool measured, bool share, platform::Random& rng,
              Cursor& cursor, Step& step)
    {
        step.before = rng;
        step.cursorBefore = cursor;
        step.laid = guard_->laid();
        step.kind = advance(lv, grid, count, rng, cursor, step.place.x, step.place.y);
        if (step.kind == StepKind::Place) {
            planPlace(lv, rng, step.place);
            if (measured) {
                const PlannedPlace& p = step.place;
                step.tries.plan(lv.tries, p.sampled, lv.sub, QPoint(p.x - centre(), p.y - centre()),
                                [this, &lv, &p](int i, const QRect& rows) { return measure(lv, p, i, rows); },
                                pace_->helped() ? kTaskPoints : 0, share);
                if (share)
                    step.tries.post(*crew_, *guard_, false, used_.ahead(lv.tries));
            }
        }
        step.after = rng;
        step.cursor = cursor;
    }

    // Whether a step still goes where it was planned to: only a scattered
    // step read the canvas, at its candidate points.
    bool holds(const LevelValues& lv, bool grid, int count, const Step& step) const
    {
        if (grid || step.kind == StepKind::Done || step.laid == guard_->laid())
            return true;
        platform::Random rng = step.before;
        Cursor cursor = step.cursorBefore;
        int x = 0, y = 0;
        const StepKind kind = advance(lv, grid, count, rng, cursor, x, y);
        return kind == step.kind && (kind != StepKind::Place || (x == step.place.x && y == step.place.y));
    }

    // The gain of a try's errors; the area's mean error below the threshold
    // counts as already matching.
    static int64_t GainOf(const LevelValues& lv, const StampErrorSums& e)
    {
        int64_t gain = e.before - e.after;
        if (e.count > 0 && e.before / e.count < lv.errThr)
            gain -= kCovered;
        return gain;
    }

    // A try's cell and angle, drawn from `rng` in turn.
    Try nextTry(platform::Random& rng, double base) const
    {
        Try t;
        t.cell = rng.random(int(cells_.size()));
        t.angle = base - angles_[size_t(t.cell)] + (rng.random(40) - 20) * kDegree;
        return t;
    }

    void planPlace(const LevelValues& lv, platform::Random& rng, PlannedPlace& p)
    {
        const GradientInfo& g = gradients_.cellOf(p.x, p.y, w_, h_);
        p.base = g.magnitude >= 16 ? double(g.angle) + std::numbers::pi / 2.0 : rng.random(360) * kDegree;
        p.afterBase = rng;
        for (int i = 0; i < lv.tries; ++i)
            p.tries[size_t(i)] = nextTry(rng, p.base);
        const QRect window(QPoint(lv.first, lv.first), QPoint(lv.last, lv.last));
        p.onCanvas = WindowOnCanvas(window, centre(), p.x, p.y, w_, h_);
        const int k = lv.sub;
        p.sampled = QRect(QPoint((p.onCanvas.left() + k - 1) / k * k, (p.onCanvas.top() + k - 1) / k * k),
                          p.onCanvas.bottomRight());
    }

    Stamp stampAt(const LevelValues& lv, const PlannedPlace& p) const
    {
        Stamp stamp;
        stamp.colour = src_.row(p.y)[p.x];
        stamp.opacity = s_.opacity;
        stamp.width = stamp.height = lv.size;
        stamp.sampling = StampSampling::LinearMipmap;
        stamp.trimToInk = true;
        return stamp;
    }

    // Try i's errors over some rows of the place's sampled grid. Any member
    // of the crew.
    StampScore measure(const LevelValues& lv, const PlannedPlace& p, int i, const QRect& rows) const
    {
        Stamp stamp = stampAt(lv, p);
        stamp.cell = &cells_[size_t(p.tries[size_t(i)].cell)];
        stamp.angle = p.tries[size_t(i)].angle;
        StampTarget target = target_;
        target.x = p.x;
        target.y = p.y;
        return ScoreStamp(stamp, kSide, rows, lv.sub, target);
    }

    // Takes the place's tries in order, leaves the generator where they end
    // and lays the best when it gains enough. True when the tries ended
    // early: the generator then differs from the plan's.
    bool settle(const LevelValues& lv, bool measured, bool alone, Step& step, std::deque<Step>& steps)
    {
        const PlannedPlace& p = step.place;
        int64_t bestGain = kNoGain;
        int bestCell = -1;
        double bestAngle = 0.0;
        bool over = false;
        int used = 0;
        for (; used < lv.tries && !over; ++used) {
            const Try& t = p.tries[size_t(used)];
            int64_t gain = kCovered;
            if (measured)
                gain = GainOf(lv, step.tries.settle(used, *crew_, *guard_, !alone).errors);
            if (gain > bestGain) {
                bestGain = gain;
                bestCell = t.cell;
                bestAngle = t.angle;
            }
            over = s_.earlyExit && gain > 2 * lv.gainThr;
        }
        if (measured) {
            used_.add(used);
            pace_->add(step.tries.points() * used);
        }
        if (used == lv.tries) {
            rng_ = step.after;
        } else {
            rng_ = p.afterBase;
            for (int i = 0; i < used; ++i)
                nextTry(rng_, p.base);
        }
        const bool early = used < lv.tries;
        if (bestCell < 0 || bestGain <= lv.gainThr)
            return early;
        lay(lv, p, bestCell, bestAngle);
        // What is planned past an early end is dropped: nothing to score
        // again.
        if (!early && !alone) {
            for (Step& other : steps)
                if (&other != &step)
                    other.tries.rescore(*crew_);
        }
        return early;
    }

    StampLay layOf(const LevelValues& lv, const PlannedPlace& p, int cell, double angle)
    {
        Stamp stamp = stampAt(lv, p);
        stamp.cell = &cells_[size_t(cell)];
        stamp.angle = angle;
        StampLay lay(stamp, kSide, p.onCanvas.adjusted(-1, -1, 1, 1), p.onCanvas, p.x, p.y);
        if (lv.size > 14) {
            const int c = centre();
            const QRect relief(QPoint(std::max(c - lv.size / 2 - 2, 1), std::max(c - lv.size / 2 - 2, 1)),
                               QPoint(std::min(c + lv.size / 2 + 2, kSide - 2), std::min(c + lv.size / 2 + 2, kSide - 2)));
            lay.relieve(lv.size, 20, relief.intersected(p.onCanvas));
        }
        lay.onto(dest_);
        return lay;
    }

    void lay(const LevelValues& lv, const PlannedPlace& p, int cell, double angle)
    {
        const StampLay lay = layOf(lv, p, cell, angle);
        pace_->add(int64_t(lay.reach().width()) * lay.reach().height());
        guard_->beginWrite(lay.reach());
        lay.lay(pace_->helped() ? crew_ : nullptr);
        guard_->endWrite();
    }

    const gfx::Image& src_;
    gfx::Surface& dest_;
    const Settings s_;
    const bool preview_;
    const bool doClear_;
    const int w_, h_;
    std::array<QImage, 2> snapshots_; // pictures for the window, reused once it lets them go
    const std::vector<StampCell>& cells_; // the sheet outlives the painter
    const std::vector<float>& angles_;
    GradientMap gradients_;
    platform::Random& rng_;
    StampTarget target_; // the source's and dest_'s rows, read by tries on any thread
    StampCrew* crew_ = nullptr;
    StampGuard* guard_ = nullptr;
    StampPace* pace_ = nullptr;
    TriesUsed used_;
};

} // namespace

void SetWatercolorSplashesStretchForTests(double ms)
{
    gStretchMs.store(ms < 0 ? kStretchMs : ms, std::memory_order_relaxed);
}

void WatercolorSplashes(const gfx::Image& source, gfx::Surface& dest, int p1, int p2, int p3, int p4, int p5,
                        bool preview)
{
    // A cancelled run ends here, quietly, with the canvas as far as it got
    // and no final picture: the engine still sees the cancel. Anything else
    // passes to the caller.
    try {
        CheckCancellation();
        // Values far outside the sliders' range: negative sizes would make the
        // grid one place per pixel, large counts would run for hours.
        Settings s = Derive(std::clamp(p1, 0, 100), std::clamp(p2, 0, 100), std::clamp(p3, 0, 100),
                            std::clamp(p4, 0, 100), std::clamp(p5, 0, 100));
        if (source.isNull() || dest.isNull() || dest.size() != source.size() || source.width() < 10 ||
            source.height() < 10)
            return;
        CheckCancellation();
        const bool doClear = PrepareStampCanvas(source, dest, preview);
        if (!preview)
            ShowIntermediateImage(dest.snapshot(), 1, Delivery::Queued);
        if (!doClear) {
            s.maxSize = (2 * s.maxSize) / 3;
            s.minSize = std::min(s.minSize, s.maxSize);
        }
        CheckCancellation();

        const EffectRunContext* run = CurrentRun();
        const std::shared_ptr<const SheetCells> sheet =
            TestedSheetCells(run ? run->brushSheet : gfx::Image(), OrientationRule{21, 1000.0});
        if (!sheet->cells.empty())
            SplashPainter(source, dest, s, preview, doClear, *sheet).paint();
        else if (preview)
            ReportFinished(dest, preview);
        if (!preview)
            ShowIntermediateImage(dest.snapshot(), 101, Delivery::Queued);
    } catch (const EAbort&) {
    }
}

} // namespace pq
