// Threads the system cannot start: helpers are left out and the work runs
// on the threads there are, giving the same pictures; a run whose own
// thread cannot start ends at once with one message; nothing waits for a
// thread that never started.
#include "catalogue/effect_catalogue.h"
#include "engine/repository/image_repository.h"
#include "event_loop.h"
#include "image_compare.h"
#include "refused_thread_starts.h"
#include "runtime_test_fixture.h"
#include "workspace/display_cache.h"
#include "workspace/gallery_store.h"

#include <QElapsedTimer>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace pqtest;
using namespace pqtest::runtime;

namespace {

// The worker-cannot-start text as a QString, for comparing with run-end and host messages.
const QString kCannotStart = QString::fromLatin1(platform::kCannotStartWorker);

// Compares sizes, then each row's first width pixels. Any bytes after a row's last pixel are not
// compared.
bool SameBytes(const gfx::Image& a, const gfx::Image& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * sizeof(gfx::Pixel)) != 0)
            return false;
    return true;
}

// Deterministic picture of gradients mixed with patterned stripes. w and h must be at least 2,
// because the code divides by w-1 and h-1.
gfx::Image Photo(int w, int h)
{
    return testimg::MakeImage(w, h, [&](int x, int y) {
        const int r = (x * 255 / (w - 1) + 40 * ((x / 9 + y / 7) % 3)) % 256;
        const int g = (y * 255 / (h - 1) + (x * y) % 37) % 256;
        const int b = ((x + y) * 3 + 60 * ((x * 7 + y * 3) % 5 == 0)) % 256;
        return testimg::Premul(r, g, b);
    });
}

// Paints one effect on the calling thread into a new surface, with seed 7 and the effect's slider
// defaults. The scoped context makes this run current while ProcessEffectOnSurface works.
gfx::Image PaintOnThisThread(const gfx::Image& source, int number)
{
    gfx::Surface dest = gfx::Surface::make(source.size());
    auto run = pq::EffectRunContext::begin(false);
    run->seed(7);
    const platform::ScopedRunContext scope(run.get());
    const std::array<int, 5>& v = pq::FindEffect(number)->sliderDefaults;
    pq::ProcessEffectOnSurface(source, dest, number, v[0], v[1], v[2], v[3], v[4], false);
    return dest.snapshot();
}

// Polls every millisecond until at most count started threads are running. It gives up and returns
// false after 10 seconds.
bool StartedThreadsFallTo(int count)
{
    QElapsedTimer clock;
    clock.start();
    while (platform::RunningStartedThreads() > count) {
        if (clock.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using ThreadShortage = RuntimeTest;

// The effects that hand work to pool helpers, and one of rows.
TEST_F(ThreadShortage, EffectsPaintTheSamePicturesWhicheverHelpersStart)
{
    pq::Repository().create();
    const gfx::Image source = Photo(160, 120);
    // Each effect is painted three ways, with no start refused, with every start refused, and with
    // starts refused from index 3. All three pictures must match byte for byte.
    for (const int number : {101, 302, 303, 304, 305, 306, 307, 500}) {
        gfx::Image helped, alone, oneHelper;
        {
            // The predicate gets a start's index and returns true to refuse it, so this one
            // refuses none.
            RefusedThreadStarts none([](int) { return false; });
            helped = PaintOnThisThread(source, number);
        }
        {
            RefusedThreadStarts all(EveryStart);
            alone = PaintOnThisThread(source, number);
        }
        {
            // Three helpers start, the fourth does not: two go again.
            RefusedThreadStarts room([](int n) { return n >= 3; }, 4);
            oneHelper = PaintOnThisThread(source, number);
            // The two told to go leave when next scheduled.
            EXPECT_TRUE(StartedThreadsFallTo(1)) << number;
        }
        // A null picture would make the byte comparisons meaningless.
        ASSERT_FALSE(helped.isNull()) << number;
        EXPECT_TRUE(SameBytes(helped, alone)) << number << " without helpers";
        EXPECT_TRUE(SameBytes(helped, oneHelper)) << number << " with one helper";
    }
}

// A full ProcessEffect run with fixed seed 7. Refusing every start from index 1 lets the run's own
// thread start but no pool worker. The result must match the unrestricted run, differ from the
// photo, and post no message.
TEST_F(ThreadShortage, ARunWhoseHelpersCannotStartEndsWithTheSamePicture)
{
    pq::Repository().create();
    const gfx::Image photo = Photo(120, 104);
    pq::SetFixedRunSeed(7);
    const auto fullRun = [&] {
        loadDocument(photo);
        const std::array<int, 5>& v = pq::FindEffect(303)->sliderDefaults;
        pq::ProcessEffect(303, v[0], v[1], v[2], v[3], v[4], false);
        EXPECT_TRUE(waitIdle());
        return host->result;
    };
    gfx::Image helped, alone;
    {
        RefusedThreadStarts none([](int) { return false; });
        helped = fullRun();
    }
    {
        // The run's own thread starts; no pool worker does.
        RefusedThreadStarts onlyTheRun([](int n) { return n >= 1; });
        alone = fullRun();
    }
    pq::SetFixedRunSeed(-1);
    EXPECT_FALSE(SameBytes(helped, photo));
    EXPECT_TRUE(SameBytes(helped, alone));
    EXPECT_TRUE(host->messages.isEmpty());
}

// With every start refused, the run given a callback ends exactly once, as Failed with the
// cannot-start message, and posts nothing itself. A preview (true) stays silent, and a full run
// (false) posts the message once. Afterwards no worker is counted, the busy effect number is -1,
// and gCalls is still 0.
TEST_F(ThreadShortage, ARunWhoseThreadCannotStartSaysSoOnce)
{
    pq::ScopedEffectOverride o(200, FillRed);
    RefusedThreadStarts all(EveryStart);
    std::vector<pq::EffectRunEnd> ends;
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, [&ends](const pq::EffectRunEnd& end) { ends.push_back(end); });
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, pq::EffectRunEnd::Outcome::Failed);
    EXPECT_EQ(ends[0].message, kCannotStart);
    EXPECT_TRUE(host->messages.isEmpty()) << "the caller tells";

    pq::ProcessEffect(200, 0, 0, 0, 0, 0, true);
    EXPECT_TRUE(host->messages.isEmpty()) << "a preview stays silent";
    pq::ProcessEffect(200, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(host->messages, QStringList{kCannotStart});

    EXPECT_EQ(pq::EffectWorkerCount(), 0);
    EXPECT_EQ(host->effectNumber, -1) << "the busy state went";
    EXPECT_EQ(gCalls.load(), 0);
}

// With no encoder thread, saves keep raw snapshots (encoded false), waitForEncoding still returns,
// and undo still gives the first image for display and source. Once starts are allowed, the next
// save encodes all three snapshots, at ages 0 to 2.
TEST(ThreadShortageHistory, SnapshotsKeepTheirImagesWithoutAnEncoder)
{
    const gfx::Image first = testimg::MakeNoise(40, 30, 1);
    const gfx::Image second = testimg::MakeNoise(40, 30, 2);
    pq::ImageHistory history;
    {
        RefusedThreadStarts all(EveryStart);
        history.save(first, first);
        history.save(second, first);
        history.waitForEncoding();
        ASSERT_EQ(history.count(), 2);
        EXPECT_FALSE(history.snapshotAt(0)->encoded);
        gfx::Image display, source;
        ASSERT_TRUE(history.undo(display, source));
        EXPECT_TRUE(SameBytes(display, first));
        EXPECT_TRUE(SameBytes(source, first));
    }
    // A later save starts the encoder, which takes the earlier ones too.
    history.save(second, first);
    history.waitForEncoding();
    for (const int age : {0, 1, 2})
        EXPECT_TRUE(history.snapshotAt(age)->encoded) << age;
}

// With the worker refused, add has made the thumbnail and the encoded form on the caller by the
// time it returns.
TEST(ThreadShortageGallery, TilesAreMadeByTheCallerWithoutAWorker)
{
    pq::GalleryStore store;
    RefusedThreadStarts all(EveryStart);
    store.add(testimg::MakeNoise(300, 200, 3), false, QStringLiteral("photo.png"));
    EXPECT_FALSE(store.thumbnail(0).isNull());
    EXPECT_TRUE(store.isEncoded(0));
    store.waitForWork();
    EXPECT_EQ(store.image(0).size(), QSize(300, 200));
}

// While no thread can start, picture gives a null image. After starts are allowed, the first
// request is still null and ready follows later. Then the picture has the view's 100x50 size.
TEST(ThreadShortageCanvas, TheDisplayCacheWaitsForAThread)
{
    pq::DisplayCache cache;
    const pq::DisplayCache::CanvasPicture view{testimg::MakeNoise(200, 100, 4), 0.5, QPointF(0, 0), QSize(100, 50)};
    QPoint at;
    {
        RefusedThreadStarts all(EveryStart);
        EXPECT_TRUE(cache.picture(view, &at).isNull());
    }
    bool ready = false;
    QObject::connect(&cache, &pq::DisplayCache::ready, [&ready] { ready = true; });
    EXPECT_TRUE(cache.picture(view, &at).isNull());
    ASSERT_TRUE(testloop::ProcessUntil([&] { return ready; }));
    EXPECT_EQ(cache.picture(view, &at).size(), QSize(100, 50));
}

// createInBackground still finishes when its thread is refused. The done callback arrives while
// pumping the bridge, and the default picture loads at 960x1440.
TEST(ThreadShortageRepository, BuiltInPicturesLoadOnTheCallerWithoutAThread)
{
    platform::ManualUiBridge bridge;
    bool done = false;
    {
        RefusedThreadStarts all(EveryStart);
        pq::Repository().createInBackground(bridge, [&] { done = true; });
    }
    ASSERT_TRUE(bridge.pumpUntil([&] { return done; }, 60000));
    EXPECT_TRUE(pq::Repository().loaded());
    EXPECT_EQ(pq::Repository().defaultImage.size(), QSize(960, 1440));
}

} // namespace
