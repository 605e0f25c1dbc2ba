// Oil pastel's pieces: the lead thread plans placements in the generator's
// order (probe.h finds a placement's point, ten probes at a time; the
// plan's types are in plan.h) ahead of the one it lays, while the crew
// (effects/shared/stamp_crew.h) scores their tries with no surface
// (ScoreStamp), big tries in parts of their rows. The lead takes them in
// order, so the picture is the one a serial run gives: a plan whose
// probes a stamp laid since may have read over is probed again, a part
// scored against pixels a stamp laid since has changed is scored again
// (stamp_guard.h keeps the laid rectangles and keeps scorers off a stamp
// being laid), and a placement that ends its tries early, or whose probe
// now goes elsewhere, sends the generator elsewhere: what was planned after
// it is dropped and planned again. A chosen stamp is laid in one pass
// (stamp_lay.h), in blocks on the crew when large. Each stretch between
// two progress reports runs with the crew's helpers or alone
// (stamp_pace.h). Where the plans seldom stop (most placements lay
// nothing and end no tries early, as on a small picture), the lead's own
// probes bound the run: such stretches hand whole placements, probe and
// tries, to the crew, the lead only walking the generator as when no
// probe ends early and checking that as it takes them. Other stretches
// take two helpers at most, and those of small stamps run alone: helping
// them costs the lead more than it takes off it.

#include "effects/painting/oil_pastel/oil_pastel.h"

#include "effects/painting/oil_pastel/plan.h"
#include "effects/painting/oil_pastel/probe.h"
#include "effects/shared/brush_stamps.h"
#include "effects/shared/stamp_cell_cache.h"
#include "effects/shared/stamp_crew.h"
#include "effects/shared/stamp_guard.h"
#include "effects/shared/stamp_lay.h"
#include "effects/shared/stamp_pace.h"
#include "effects/shared/stamp_tries.h"
#include "engine/runtime/effect_api.h"
#include "engine/runtime/engine_host.h"
#include "platform/numeric.h"
#include "platform/thread_pool.h"

#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace pq {
namespace {

using namespace oil_pastel;

constexpr int64_t kNoGain = -2147483647;
// Sampled points a scoring task works on, about: big tries are split into
// parts, so that the big stamps of the first steps are shared out too.
constexpr int64_t kTaskPoints = 2048;
// Scoring tasks planned ahead for each member of the crew, at most.
constexpr int kTasksAhead = 4;
// Stamps smaller than this (pixels) are scored and laid by the lead alone,
// unless whole placements go to the crew.
constexpr int kLeastHelpedSize = 120;
std::atomic<int> gLeastHelpedSize{kLeastHelpedSize};
// Helpers of a stretch that plans on the lead, at most: with more, the
// lead spends longer planning ahead, handing out and scoring again than the
// extra helpers save.
constexpr int kMostHelpers = 2;
// Placements taken for each stop of the plans (a probe or tries ending
// early, a probe gone elsewhere), or each probe that would have stopped
// plans on the crew, that make the next stretch plan ahead on the crew:
// whole placements, probe and tries, on any member.
constexpr int kLeastRun = 16;

// What the lead takes in order: a placement, the end of a step (its
// progress report) or the end of the run (the generator's last state).
struct Item {
    enum class Kind { Place, StepEnd, End };
    Kind kind = Kind::Place;
    int step = 0;
    uint32_t seed = 0;
    Planned p;
    ScoredTries tries;
    // Probed and scored by a member of the crew (planAhead), as the lead
    // reaches it: whether the probe ran and the generator after it.
    bool ahead = false;
    bool probed = false;
    uint32_t probeSeed = 0;
    // Last: it goes first, waiting for a member still at work on it.
    std::unique_ptr<CrewTasks> body;
};

class OilPastelPainter {
public:
    OilPastelPainter(const gfx::Image& source, gfx::Surface& dest, const Settings& s, bool preview, bool doClear,
                     float areaRatio, std::vector<StampCell> cells)
        : src_(source), dest_(dest), s_(s), preview_(preview), doClear_(doClear), areaRatio_(areaRatio),
          w_(source.width()), h_(source.height()), half_(std::min(w_ / 2, h_ / 2)),
          side_(std::max(platform::Round(std::min(s.maxSize, half_) * 1.6) + 20, 370)), cells_(std::move(cells)),
          rng_(RunRandom())
    {
    }

    void paint()
    {
        findRows();
        StampCrew::Run(platform::ThreadPoolWorkerCount(), [this](StampCrew& crew) {
            StampGuard guard(crew.size(), QSize(w_, h_));
            StampPace pace(crew);
            crew_ = &crew;
            guard_ = &guard;
            pace_ = &pace;
            layInOrder();
        });
    }

private:
    int centre() const { return side_ / 2; }

    // Plans ahead while the crew scores, and lays what was planned in
    // order. Plans reach as far as the last run between two placements that
    // stopped the plans (doubled while none stops them): planning far past a
    // stop is wasted. Alone, or when every placement stops them, one
    // placement is planned at a time and its tries are handed out one at a
    // time: when the first gains enough, the others are never scored. Each
    // stretch between two progress reports runs helped or alone (StampPace).
    //
    // A stretch whose plans stopped seldom in the last one plans ahead on
    // the crew instead (planAhead): the lead only walks the generator, as
    // when no probe and no tries end early, and hands each placement whole
    // to the crew; it checks that assumption as it takes them, and plans a
    // placement that broke it itself.
    void layInOrder()
    {
        planRng_.setSeed(rng_.seed());
        Cursor planCursor;
        bool ended = false;
        bool plainNext = false;
        std::deque<Item> items;
        int placesAhead = 0, tasksAhead = 0;
        int taken = 0, stops = 0;
        PlanReach reach(kMostPlanned);
        const int target = kTasksAhead * crew_->size();
        beginStretch(kOilPastelSteps);
        for (;;) {
            const bool alone = !pace_->helped();
            const bool onCrew = !alone && wholeOnCrew_;
            const int ahead = alone ? 1 : onCrew ? kMostPlanned : reach.get();
            // Planned in bursts. Nobody is woken for them: helpers awake
            // take them, and the lead wakes one when it finds a task of
            // the front placement untaken.
            if (!ended && placesAhead < ahead && (tasksAhead < target / 2 || placesAhead == 0)) {
                while (!ended && placesAhead < ahead && (tasksAhead < target || placesAhead == 0)) {
                    const bool planned = onCrew && !plainNext ? planAhead(items, planCursor)
                                                              : planNext(items, planCursor, !alone && reach.get() > 1);
                    plainNext = false;
                    if (!planned) {
                        Item& end = items.emplace_back();
                        end.kind = Item::Kind::End;
                        end.seed = planRng_.seed();
                        ended = true;
                    } else {
                        ++placesAhead;
                        tasksAhead += items.back().ahead ? 1 : items.back().tries.tasks();
                    }
                }
            }
            if (items.empty())
                return;
            Item& it = items.front();
            if (it.kind == Item::Kind::StepEnd) {
                if (report(it.step)) {
                    pace_->end();
                    wholeOnCrew_ = taken >= kLeastRun * (stops + 1);
                    taken = stops = 0;
                    beginStretch(it.step - 1);
                }
                items.pop_front();
                continue;
            }
            if (it.kind == Item::Kind::End) {
                rng_.setSeed(it.seed);
                items.pop_front();
                continue;
            }
            --placesAhead;
            tasksAhead -= it.ahead ? 1 : it.tries.tasks();
            ++taken;
            // A probe planned on the lead that ended early, or found
            // nothing, would have stopped plans on the crew.
            if (!it.ahead && !(it.p.found && it.p.seedAfterProbe == ProbeStateAfter(it.p.seedAtPlan, it.p.sv.clusters)))
                ++stops;
            // Either the generator goes elsewhere from here on, or this
            // placement is laid as planned.
            const bool assumed = !it.ahead || assumptionHolds(it);
            const bool holds = assumed && planHolds(it.p);
            reach.counted();
            if (holds && !settle(it, items)) {
                items.pop_front();
                reach.kept(alone);
                continue;
            }
            ++stops;
            reach.stopped(alone);
            if (holds) {
                planCursor = it.p.after;
                planRng_.setSeed(rng_.seed());
            } else {
                planCursor = it.p.atPlan;
                planRng_.setSeed(it.p.seedAtPlan);
                // A placement planned again after its probe ended early
                // would end early again: the lead probes it itself.
                plainNext = !assumed;
            }
            ended = false;
            items.clear();
            placesAhead = tasksAhead = 0;
        }
    }

    // The stretch that starts at `step`: helped or alone, and with every
    // helper only when whole placements go to the crew.
    void beginStretch(int step)
    {
        crew_->setHelpers(wholeOnCrew_ ? crew_->size() - 1 : kMostHelpers);
        pace_->begin(mayHelp(step));
    }

    // A step's stamp size before its jitter (at most a tenth off).
    int nominalSize(int step) const
    {
        if (step > 950)
            return s_.maxSize;
        const float t = float(step) / 950.0f;
        const float v = t * t * t * t;
        return platform::Round(float(s_.maxSize - s_.minSize + 1) * v) + s_.minSize;
    }

    // Whether the stretch that starts at `step` may run with helpers: the
    // tries and lays of smaller stamps cost the lead more to hand out and
    // plan ahead than the helpers take off it.
    bool mayHelp(int step) const
    {
        return wholeOnCrew_ || std::min(nominalSize(step), half_) >= gLeastHelpedSize.load(std::memory_order_relaxed);
    }

    StepValues stepValues(int step)
    {
        StepValues sv;
        sv.step = step;
        int size;
        if (step > 950) {
            size = s_.maxSize;
        } else {
            size = nominalSize(step);
            const int jitter = std::max(platform::Round(size * 0.2), 1);
            size = size + planRng_.random(jitter) - platform::Round(size * 0.1);
        }
        if (size < s_.minSize)
            size = s_.minSize;
        else if (size > half_)
            size = half_;
        sv.size = size;
        const int u = platform::Round(size * 0.75) + 4;
        sv.first = std::max(centre() - u, 1);
        sv.last = std::min(centre() + u, side_ - 2);
        int n = 2 * s_.density;
        if (s_.maxSize * 0.75 > size)
            n /= 2;
        if (s_.maxSize * 0.5 > size)
            n /= 3;
        if (s_.maxSize * 0.25 > size)
            n /= 2;
        n = std::max(n, 1);
        sv.sampling = size <= 30 ? 1 : size <= 60 ? 2 : 4;
        sv.extra = size >= 50 ? 0 : std::clamp(((2 * (14000 / (size * size))) / 3 - 1) / 5, 0, 50);
        int g = s_.groups;
        if (size > 30)
            g = std::max(g / 2, 1);
        if (size > 60)
            g = std::max(g / 3, 1);
        sv.groups = g;
        sv.clusters = std::clamp(n / 10, 1, 15);
        sv.reach = std::max(size / 3, 1);
        sv.penalty = size < 15 ? 5 : size < 40 ? 15 : 35;
        const double area = double(size) * size;
        sv.accept = step > 500 ? platform::Round64(area * 2.5)
                               : platform::Round64(area * 1.1 * (double(step) / 500.0 * 3.0 + 2.0));
        if (!doClear_)
            sv.accept /= 2;
        sv.tries = size < 15 ? 1 : s_.tries;
        return sv;
    }

    // Row pointers from the pictures' first rows: a row() call per pixel
    // read costs more than the probe's arithmetic.
    void findRows()
    {
        srcBits_ = src_.row(0);
        srcStride_ = src_.stride() / qsizetype(sizeof(gfx::Pixel));
        destBits_ = dest_.row(0);
        destStride_ = dest_.stride() / qsizetype(sizeof(gfx::Pixel));
    }
    const gfx::Pixel* sourceRow(int y) const { return srcBits_ + y * srcStride_; }
    gfx::Pixel sourceAt(int x, int y) const { return sourceRow(y)[x]; }

    // The worst of a few clusters of random probes, drawn from `rng`; false
    // when no probe counted.
    bool probe(const StepValues& sv, platform::Random& rng, int& px, int& py, ProbeTrail& trail) const
    {
        const ProbeField field{srcBits_, srcStride_, destBits_, destStride_, w_, h_};
        return ProbeWorst(field, {sv.clusters, sv.reach, doClear_ && sv.step > 800}, rng, px, py, &trail);
    }

    // The stamp window cut to the picture for a stamp centred on (x, y).
    QRect windowAt(const StepValues& sv, int x, int y) const
    {
        return WindowOnCanvas(QRect(QPoint(sv.first, sv.first), QPoint(sv.last, sv.last)), centre(), x, y, w_, h_);
    }

    // The sampled grid of a window on the picture: it starts on the
    // window's first row and column.
    static QRect GridOf(const StepValues& sv, const QRect& onCanvas)
    {
        const int k = sv.sampling;
        return QRect(QPoint(sv.first + (onCanvas.left() - sv.first + k - 1) / k * k,
                            sv.first + (onCanvas.top() - sv.first + k - 1) / k * k),
                     onCanvas.bottomRight());
    }

    Stamp stampAt(const StepValues& sv, int x, int y) const
    {
        Stamp stamp;
        stamp.colour = sourceAt(x, y);
        stamp.opacity = s_.opacity;
        stamp.width = stamp.height = sv.size;
        stamp.sampling = StampSampling::Cubic;
        stamp.trimToInk = true;
        return stamp;
    }

    // Moves the planner's cursor to its next placement, drawing the step's
    // values and the groups' preview lots on the way, and queues the ends
    // of the steps it passes; false at the run's end.
    bool nextPlacement(Cursor& cursor, std::deque<Item>& items)
    {
        for (;;) {
            if (cursor.step < 0)
                return false;
            if (!cursor.inStep) {
                CheckCancellation();
                cursor.sv = stepValues(cursor.step);
                cursor.inStep = true;
                cursor.group = 0;
                cursor.inGroup = false;
            }
            if (cursor.inGroup)
                return true;
            if (cursor.group > cursor.sv.groups) {
                Item& end = items.emplace_back();
                end.kind = Item::Kind::StepEnd;
                end.step = cursor.step;
                cursor.inStep = false;
                --cursor.step;
                continue;
            }
            if (preview_ && areaRatio_ < 1.0f) {
                const double r = planRng_.randomReal();
                if (r > 2.0 * areaRatio_) {
                    ++cursor.group;
                    continue;
                }
            }
            cursor.inGroup = true;
            cursor.extra = 0;
        }
    }

    // The cursor moved past its placement.
    static Cursor& Passed(Cursor& cursor)
    {
        if (++cursor.extra > cursor.sv.extra) {
            cursor.inGroup = false;
            ++cursor.group;
        }
        return cursor;
    }

    // Plans the next placement on the canvas as it is, handing its tries to
    // the crew when `share`; false at the run's end.
    bool planNext(std::deque<Item>& items, Cursor& cursor, bool share)
    {
        if (!nextPlacement(cursor, items))
            return false;
        CheckCancellation();
        Item& it = items.emplace_back();
        Planned& p = it.p;
        p.sv = cursor.sv;
        p.atPlan = cursor;
        p.seedAtPlan = planRng_.seed();
        p.laid = guard_->laid();
        p.found = probe(p.sv, planRng_, p.x, p.y, p.trail);
        p.seedAfterProbe = planRng_.seed();
        if (p.found)
            drawTries(p);
        else
            p.seedAfterPlan = planRng_.seed();
        p.after = Passed(cursor);
        if (!p.found)
            return true;
        const QRect grid = GridOf(p.sv, windowAt(p.sv, p.x, p.y));
        it.tries.plan(p.sv.tries, grid, p.sv.sampling, QPoint(p.x - centre(), p.y - centre()),
                      [this, &p](int i, const QRect& rows) { return scoreTry(p, i, rows); },
                      pace_->helped() ? kTaskPoints : 0, share);
        if (share)
            it.tries.post(*crew_, *guard_, false, used_.ahead(p.sv.tries));
        return true;
    }

    // Plans the next placement for the crew as when its probe ends with no
    // point above the limit, and finds one: the generator then draws as
    // many numbers whatever the canvas. The probe and the tries' scores
    // are left to the member that takes it (planBody); false at the run's
    // end.
    bool planAhead(std::deque<Item>& items, Cursor& cursor)
    {
        if (!nextPlacement(cursor, items))
            return false;
        CheckCancellation();
        Item& it = items.emplace_back();
        Planned& p = it.p;
        p.sv = cursor.sv;
        p.atPlan = cursor;
        p.seedAtPlan = planRng_.seed();
        planRng_.setSeed(ProbeStateAfter(p.seedAtPlan, p.sv.clusters));
        p.seedAfterProbe = planRng_.seed();
        drawTries(p);
        p.after = Passed(cursor);
        it.ahead = true;
        it.body = std::make_unique<CrewTasks>(1, [this, &it](int) { planBody(it); });
        crew_->post(*it.body, false, false);
        crew_->wake();
        return true;
    }

    // The tries' cells and angles, drawn from the planner's generator.
    void drawTries(Planned& p)
    {
        for (int i = 0; i < p.sv.tries; ++i) {
            p.cells[size_t(i)] = planRng_.random(int(cells_.size()));
            p.angles[size_t(i)] = planRng_.random(360) * std::numbers::pi / 180.0;
        }
        p.seedAfterPlan = planRng_.seed();
    }

    // A placement planned ahead, probed and scored on the canvas as it is.
    // Any member of the crew; nothing of it is scored when the probe went
    // another way than assumed.
    void planBody(Item& it) const
    {
        Planned& p = it.p;
        const int member = StampCrew::Member();
        p.laid = guard_->awaitRead(member, QRect(0, 0, w_, h_));
        platform::Random rng(p.seedAtPlan);
        p.found = probe(p.sv, rng, p.x, p.y, p.trail);
        guard_->endRead(member);
        it.probeSeed = rng.seed();
        it.probed = true;
        if (!p.found || it.probeSeed != p.seedAfterProbe)
            return;
        it.tries.plan(p.sv.tries, GridOf(p.sv, windowAt(p.sv, p.x, p.y)), p.sv.sampling,
                      QPoint(p.x - centre(), p.y - centre()),
                      [this, &p](int i, const QRect& rows) { return scoreTry(p, i, rows); }, 0, false);
        it.tries.scoreHere(*crew_, *guard_);
    }

    // Whether a placement planned ahead went as assumed: waits for its
    // member, or probes and scores it here when nobody took it.
    bool assumptionHolds(Item& it)
    {
        crew_->finish(*it.body);
        return it.probed && it.p.found && it.probeSeed == it.p.seedAfterProbe;
    }

    // Try i of a placement over some of its sampled rows. Any member of
    // the crew.
    StampScore scoreTry(const Planned& p, int i, const QRect& rows) const
    {
        Stamp stamp = stampAt(p.sv, p.x, p.y);
        stamp.cell = &cells_[size_t(p.cells[size_t(i)])];
        stamp.angle = p.angles[size_t(i)];
        const StampTarget target{srcBits_, srcStride_, destBits_, destStride_, p.x, p.y};
        return ScoreStamp(stamp, side_, rows, p.sv.sampling, target);
    }

    // Whether the placement's probe still gives what it gave when planned:
    // it reads only around its clusters' centres.
    bool planHolds(const Planned& p) const
    {
        if (p.laid == guard_->laid())
            return true;
        bool touched = !p.trail.known();
        for (int i = 0; i < p.trail.count && !touched; ++i)
            touched = guard_->touchedSince(p.laid, p.trail.box(i, p.sv.reach));
        if (!touched)
            return true;
        platform::Random again(p.seedAtPlan);
        int x = 0, y = 0;
        ProbeTrail trail;
        const bool found = probe(p.sv, again, x, y, trail);
        return found == p.found && again.seed() == p.seedAfterProbe && (!found || (x == p.x && y == p.y));
    }

    // Hands the crew the parts of the placements planned ahead that a stamp
    // just laid has made stale: the lead finds them scored again.
    void rescoreAhead(std::deque<Item>& items, const Item& laid)
    {
        for (Item& it : items)
            if (&it != &laid && (!it.body || it.body->done()))
                it.tries.rescore(*crew_);
    }

    // Takes a placement whose plan holds: its tries in order, as many as
    // run, and the best laid when it gains enough. Leaves the generator as
    // the tries that ran left it; true when they ended early (the
    // generator then differs from the plan's).
    bool settle(Item& it, std::deque<Item>& items)
    {
        Planned& p = it.p;
        if (!p.found) {
            rng_.setSeed(p.seedAfterPlan);
            return false;
        }
        const StepValues& sv = p.sv;
        const int k = sv.sampling;
        int64_t bestGain = kNoGain;
        int bestCell = -1;
        double bestAngle = 0.0;
        int triesRun = sv.tries;
        for (int i = 0; i < sv.tries; ++i) {
            const int64_t gain =
                it.tries.settle(i, *crew_, *guard_, pace_->helped()).gain(!doClear_, sv.penalty) * k * k;
            if (gain > bestGain) {
                bestGain = gain;
                bestCell = p.cells[size_t(i)];
                bestAngle = p.angles[size_t(i)];
            }
            if (gain > 20 * int64_t(sv.size) * sv.size) {
                triesRun = i + 1;
                break;
            }
        }
        used_.add(triesRun);
        // Cubic tries cost about eight times a laid pixel a point.
        pace_->add(8 * it.tries.points() * triesRun);
        // The generator as the tries that ran left it.
        rng_.setSeed(p.seedAfterProbe);
        for (int i = 0; i < 2 * triesRun; ++i)
            rng_.next();
        const bool early = triesRun < sv.tries;
        if (bestCell >= 0 && bestGain > sv.accept) {
            lay(p, bestCell, bestAngle);
            // Plans past an early end are dropped: nothing to score again.
            if (!early && pace_->helped())
                rescoreAhead(items, it);
        }
        return early;
    }

    void lay(const Planned& p, int cell, double angle)
    {
        const StepValues& sv = p.sv;
        const QRect onCanvas = windowAt(sv, p.x, p.y);
        // The stamp is drawn one pixel around the window on the picture, for
        // the relief of the pixels at its edge.
        const QRect window(QPoint(sv.first, sv.first), QPoint(sv.last, sv.last));
        Stamp stamp = stampAt(sv, p.x, p.y);
        stamp.cell = &cells_[size_t(cell)];
        stamp.angle = angle;
        StampLay lay(stamp, side_, onCanvas.adjusted(-1, -1, 1, 1).intersected(window), onCanvas, p.x, p.y);
        if (sv.size >= 30)
            lay.relieve(sv.size, 35, window.adjusted(1, 1, -1, -1).intersected(onCanvas));
        lay.onto(dest_);
        pace_->add(int64_t(lay.reach().width()) * lay.reach().height());
        guard_->beginWrite(lay.reach());
        // Members waiting to probe wait for the end of the write, however
        // the lay ends.
        const struct EndWrite {
            StampGuard& guard;
            ~EndWrite() { guard.endWrite(); }
        } endWrite{*guard_};
        lay.lay(pace_->helped() ? crew_ : nullptr);
    }

    // True at the steps that report (the ends of the stretches).
    bool report(int step)
    {
        if ((step + 10) % 50 != 0)
            return false;
        CheckCancellation();
        const int pct = (kOilPastelSteps - step) / 10;
        if (preview_) {
            SafeUpdatePreview(dest_, pct);
            return true;
        }
        SafeUpdateProgress(pct);
        if ((step + 10) % 100 == 0) {
            const gfx::Image picture = dest_.snapshot();
            CheckCancellation();
            ShowIntermediateImage(picture, -1, Delivery::Queued);
        }
        return true;
    }

    const gfx::Image& src_;
    gfx::Surface& dest_;
    const Settings s_;
    const bool preview_;
    const bool doClear_;
    const float areaRatio_;
    const int w_, h_;
    const int half_;
    const int side_;
    const std::vector<StampCell> cells_;
    platform::Random& rng_;   // the run's generator, as the placements laid leave it
    platform::Random planRng_; // the planner's, ahead of it
    StampCrew* crew_ = nullptr;
    StampGuard* guard_ = nullptr;
    StampPace* pace_ = nullptr;
    TriesUsed used_;
    bool wholeOnCrew_ = false; // this stretch plans ahead on the crew
    const gfx::Pixel* srcBits_ = nullptr;
    gfx::Pixel* destBits_ = nullptr;
    qsizetype srcStride_ = 0, destStride_ = 0;
};

// The share of the document's photo a preview works on; 1 for full runs.
float AreaRatio(const gfx::Image& source, bool preview)
{
    if (!preview)
        return 1.0f;
    QSize photo;
    SyncWithUi([&] {
        if (const EngineHost* host = InstalledEngineHost())
            photo = host->sourceImage().size();
    });
    const double area = double(photo.width()) * photo.height();
    if (area <= 0)
        return 1.0f;
    return float(double(source.width()) * source.height() / area);
}

} // namespace

void SetOilPastelLeastHelpedSizeForTests(int size)
{
    gLeastHelpedSize.store(size < 0 ? kLeastHelpedSize : size, std::memory_order_relaxed);
}

OilPastelSizes OilPastelSizesFor(int p1, int p2)
{
    p1 = std::clamp(p1, 0, 100);
    p2 = std::clamp(p2, 0, 100);
    if (p1 >= p2)
        p1 = p2 - 5;
    p1 = std::max(p1, 0);
    return {4 * p1 + 3, 4 * p2 + 3};
}

void OilPastel(const gfx::Image& source, gfx::Surface& dest, int p1, int p2, int p3, int p4, int p5, bool preview)
{
    CheckCancellation();
    if (platform::RunContext* run = platform::CurrentRunContext(); !run || !run->seedGiven)
        RunRandom().setSeed(uint32_t(QTime::currentTime().msec()));
    // Counts far outside the sliders' range would run for hours, negative
    // sizes divide by zero.
    p3 = std::clamp(p3, 0, 100);
    p4 = std::clamp(p4, 0, 100);
    p5 = std::clamp(p5, 0, 100);
    Settings s;
    s.density = 25 * std::max(p4, 1);
    const OilPastelSizes sizes = OilPastelSizesFor(p1, p2);
    s.minSize = sizes.minSize;
    s.maxSize = sizes.maxSize;
    s.groups = std::max(p3, 1);
    s.opacity = std::max(float(p5) / 100.0f, 0.1f);
    s.tries = p4 / 15 + 1;
    if (source.isNull() || dest.isNull() || dest.size() != source.size() || source.width() < 100 ||
        source.height() < 100)
        return;
    const float areaRatio = AreaRatio(source, preview);

    const bool doClear = PrepareStampCanvas(source, dest, preview);
    if (!doClear)
        s.maxSize = (2 * s.maxSize) / 3;
    s.minSize = std::min(s.minSize, s.maxSize);

    const EffectRunContext* run = CurrentRun();
    const std::shared_ptr<const SheetCells> sheet = TestedSheetCells(run ? run->brushSheet : gfx::Image(), {});
    if (!sheet->cells.empty())
        OilPastelPainter(source, dest, s, preview, doClear, areaRatio, sheet->cells).paint();
    ReportFinished(dest, preview);
}

} // namespace pq
