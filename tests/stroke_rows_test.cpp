// The wide row loops of Brushstrokes 2 against their plain forms, its patch
// chain against drawing each value in turn, and its queue under threads.

#include "effects/painting/brushstrokes_2/stroke_patch.h"
#include "effects/painting/brushstrokes_2/stroke_queue.h"
#include "effects/painting/brushstrokes_2/stroke_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// Returns n pixels straight from gen; when someTransparent is set, about one in four has its top
// byte cleared.
std::vector<gfx::Pixel> RandomPixels(std::mt19937& gen, size_t n, bool someTransparent)
{
    std::vector<gfx::Pixel> v(n);
    for (gfx::Pixel& p : v) {
        p = gfx::Pixel(gen());
        if (someTransparent && gen() % 4 == 0)
            p &= 0x00FFFFFFu;
    }
    return v;
}

// Mask bytes with runs of zeros (whole blocks of eight among them) and the
// extremes.
std::vector<uint8_t> RandomMask(std::mt19937& gen, size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned r = gen() % 8;
        // Of eight equally likely draws, three give 0, one gives 255, one gives 1 and three give a
        // random byte.
        v[i] = r < 3 ? 0 : (r == 3 ? 255 : (r == 4 ? 1 : uint8_t(gen())));
    }
    // Bytes 8 to 15 are zeroed, so every mask of at least 16 bytes has its second block of eight
    // all zeros.
    if (n >= 16)
        std::fill_n(v.begin() + 8, 8, 0);
    return v;
}

} // namespace

TEST(StrokeRows, StampsLayAsThePlainLoopDoes)
{
    std::mt19937 gen(5);
    for (int trial = 0; trial < 400; ++trial) {
        // Masks run 1 to 85 wide and 1 to 6 high; the stride adds 0 to 4 pixels of padding per
        // row.
        const int maskW = 1 + int(gen() % 85), maskH = 1 + int(gen() % 6);
        const int stride = maskW + int(gen() % 5);
        const bool hasAlpha = trial % 2 == 1;
        const std::vector<uint8_t> alpha = RandomMask(gen, size_t(maskW) * size_t(maskH));
        const std::vector<gfx::Pixel> colour = RandomPixels(gen, alpha.size(), false);
        const std::vector<gfx::Pixel> photo = RandomPixels(gen, size_t(stride) * size_t(maskH), true);
        std::vector<gfx::Pixel> wide = RandomPixels(gen, photo.size(), false), plain = wide;
        std::vector<uint8_t> wideMark(photo.size()), plainMark;
        for (uint8_t& m : wideMark)
            m = uint8_t(gen() % 5 == 0);
        plainMark = wideMark;
        pq::StampRows rows;
        rows.pictureStride = rows.photoStride = rows.markStride = stride;
        rows.photo = photo.data();
        rows.alpha = alpha.data();
        rows.colour = colour.data();
        rows.maskWidth = maskW;
        // mx0 lies in [0, maskW) and mx1 in (mx0, maskW]: with maskW 5 and mx0 3, mx1 is 4 or 5,
        // so the column range is never empty.
        rows.mx0 = int(gen() % unsigned(maskW));
        rows.mx1 = rows.mx0 + 1 + int(gen() % unsigned(maskW - rows.mx0));
        rows.my0 = int(gen() % unsigned(maskH));
        rows.my1 = maskH;
        // Every seventh trial is fully opaque; the rest draw an opacity from 1 to 255.
        rows.opacity = trial % 7 == 0 ? 255 : 1 + gen() % 255;
        rows.hasAlpha = hasAlpha;
        // Where the stamp lays first, the old value is saved.
        const std::vector<gfx::Pixel> garbage = RandomPixels(gen, photo.size(), false);
        std::vector<gfx::Pixel> plainSaved = garbage;
        // Copied before the span pointers are set, so the plain loop never sees spans and the wide
        // runs given spans must still match it.
        pq::StampRows plainRows = rows;
        // Half the wide runs are told each row's span of alpha above 0.
        std::vector<int> from(size_t(maskH), maskW), to(size_t(maskH), 0);
        for (int y = 0; y < maskH; ++y)
            for (int x = 0; x < maskW; ++x)
                if (alpha[size_t(y * maskW + x)] != 0) {
                    from[size_t(y)] = std::min(from[size_t(y)], x);
                    to[size_t(y)] = x + 1;
                }
        // A row with no alpha above 0 keeps from = maskW and to = 0, and this turns it into the
        // empty span [0, 0); a row 0 0 7 0 9 gives [2, 5).
        for (int y = 0; y < maskH; ++y)
            from[size_t(y)] = std::min(from[size_t(y)], to[size_t(y)]);
        if (trial % 4 < 2) {
            rows.spanFrom = from.data();
            rows.spanTo = to.data();
        }
        plainRows.picture = plain.data();
        plainRows.mark = plainMark.data();
        // Every third trial passes no saved buffer at all.
        plainRows.saved = trial % 3 ? plainSaved.data() : nullptr;
        const std::vector<gfx::Pixel> before = plain;
        const std::vector<uint8_t> markedBefore = plainMark;
        const bool plainAny = pq::LayStrokeStampPlain(plainRows);
        // Saved must hold the old picture value exactly where this stamp set a mark that was clear
        // before, and keep the garbage everywhere else.
        for (size_t i = 0; plainRows.saved && i < plainSaved.size(); ++i)
            ASSERT_EQ(plainSaved[i], plainMark[i] && !markedBefore[i] ? before[i] : garbage[i]) << trial;
        // Each wide form the processor has, and the one picked.
        for (const int lanes : {8, 16, 0}) {
            // Lanes 0 calls LayStrokeStamp, whatever form it picks; 8 and 16 call the wide form
            // directly and are skipped where CanLayWide says no.
            if (lanes != 0 && !pq::CanLayWide(lanes))
                continue;
            // Each form starts from the same picture, marks and garbage that the plain run started
            // from.
            std::vector<gfx::Pixel> picture = wide, saved = garbage;
            std::vector<uint8_t> mark = wideMark;
            rows.picture = picture.data();
            rows.mark = mark.data();
            rows.saved = plainRows.saved ? saved.data() : nullptr;
            ASSERT_EQ(lanes ? pq::LayStrokeStampWide(rows, lanes) : pq::LayStrokeStamp(rows), plainAny)
                << trial << " " << lanes;
            ASSERT_EQ(picture, plain) << trial << " " << lanes;
            ASSERT_EQ(mark, plainMark) << trial << " " << lanes;
            // Without a saved buffer, the garbage copy must come back as it was.
            ASSERT_EQ(saved, plainRows.saved ? plainSaved : garbage) << trial << " " << lanes;
        }
    }
}

TEST(StrokeRows, ErrorSumsMatchThePlainLoops)
{
    std::mt19937 gen(9);
    for (int trial = 0; trial < 300; ++trial) {
        // n runs from 0 to 69, so empty rows are covered too.
        const int n = int(gen() % 70);
        const std::vector<gfx::Pixel> old = RandomPixels(gen, size_t(n), false);
        std::vector<gfx::Pixel> now = RandomPixels(gen, size_t(n), false);
        // About a third of now's pixels copy old, half of those with the top byte flipped.
        for (int i = 0; i < n; ++i)
            if (gen() % 3 == 0)
                now[size_t(i)] = old[size_t(i)] ^ (gen() % 2 ? 0xFF000000u : 0u); // same colour, maybe other alpha
        const std::vector<gfx::Pixel> src = RandomPixels(gen, size_t(n), false);
        std::vector<uint8_t> mark(static_cast<size_t>(n));
        for (uint8_t& m : mark)
            m = uint8_t(gen() % 3 == 0);
        // from lies in [0, n), or is 0 for an empty row, so the modulo never divides by zero.
        const int from = n ? int(gen() % unsigned(n)) : 0;
        const pq::StrokeErrors wide = pq::MarkedRowErrors(old.data(), now.data(), src.data(), mark.data(), from, n);
        const pq::StrokeErrors plain =
            pq::MarkedRowErrorsPlain(old.data(), now.data(), src.data(), mark.data(), from, n);
        ASSERT_EQ(wide.before, plain.before) << trial;
        ASSERT_EQ(wide.after, plain.after) << trial;
        for (const int lanes : {8, 16}) {
            if (!pq::CanLayWide(lanes))
                continue;
            const pq::StrokeErrors e =
                pq::MarkedRowErrorsWide(old.data(), now.data(), src.data(), mark.data(), from, n, lanes);
            ASSERT_EQ(e.before, plain.before) << trial << " " << lanes;
            ASSERT_EQ(e.after, plain.after) << trial << " " << lanes;
        }
        // Putting back the marked pixels.
        std::vector<gfx::Pixel> restored = now, restoredPlain = now;
        pq::RestoreMarked(old.data(), restored.data(), mark.data(), from, n);
        pq::RestoreMarkedPlain(old.data(), restoredPlain.data(), mark.data(), from, n);
        ASSERT_EQ(restored, restoredPlain) << trial;
        for (const int lanes : {8, 16}) {
            if (!pq::CanLayWide(lanes))
                continue;
            std::vector<gfx::Pixel> wideRestored = now;
            pq::RestoreMarkedWide(old.data(), wideRestored.data(), mark.data(), from, n, lanes);
            ASSERT_EQ(wideRestored, restoredPlain) << trial << " " << lanes;
        }
        // Only marked pixels at or after from take old's value; the rest keep now's.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(restored[size_t(i)], i >= from && mark[size_t(i)] ? old[size_t(i)] : now[size_t(i)]) << trial;
    }
}

TEST(StrokeRows, PatchColoursMatchOneAtATime)
{
    std::mt19937 gen(13);
    const std::vector<gfx::Pixel> photo = RandomPixels(gen, 500, true);
    for (int n = 0; n < 40; ++n) {
        std::vector<int32_t> pixel(static_cast<size_t>(n));
        std::vector<int8_t> jitter(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // About one entry in six is -1; a third of the jitters are 25 and the rest run from 0
            // to -19.
            pixel[size_t(i)] = gen() % 6 == 0 ? -1 : int32_t(gen() % 500);
            jitter[size_t(i)] = gen() % 3 == 0 ? 25 : int8_t(-int(gen() % 20));
        }
        std::vector<gfx::Pixel> wide(static_cast<size_t>(n)), plain(static_cast<size_t>(n));
        pq::PatchColours(photo.data(), pixel.data(), jitter.data(), n, wide.data());
        pq::PatchColoursPlain(photo.data(), pixel.data(), jitter.data(), n, plain.data());
        ASSERT_EQ(wide, plain) << n;
    }
    // Channels saturate at both ends.
    const gfx::Pixel extremes[] = {0xFFFFFFFFu, 0x00000000u, 0x80F00A10u};
    // Each of the three pixels is paired with both +25 and -19, and the last two entries carry no
    // jitter.
    const int32_t at[] = {0, 1, 2, 0, 1, 2, 0, 1};
    const int8_t by[] = {25, -19, 25, -19, 25, -19, 0, 0};
    gfx::Pixel out[8], expected[8];
    pq::PatchColours(extremes, at, by, 8, out);
    pq::PatchColoursPlain(extremes, at, by, 8, expected);
    EXPECT_TRUE(std::equal(out, out + 8, expected));
}

TEST(StrokeRows, PatchChainMatchesDrawingEachValueInTurn)
{
    std::mt19937 gen(17);
    for (int trial = 0; trial < 300; ++trial) {
        pq::PatchPlacement p;
        p.w = 5 + int(gen() % 80);
        p.h = 5 + int(gen() % 60);
        p.maskW = 1 + int(gen() % 40);
        p.maskH = 1 + int(gen() % 30);
        // x0 lies in [-maskW, w) and y0 likewise, so the mask can hang off any edge: with w 10 and
        // maskW 4, x0 runs from -4 to 9.
        p.x0 = int(gen() % unsigned(p.w + p.maskW)) - p.maskW;
        p.y0 = int(gen() % unsigned(p.h + p.maskH)) - p.maskH;
        p.centre = int32_t(gen() % unsigned(p.w * p.h));
        p.bias = gen() % 2 ? -50 : 100;
        // abstraction runs from -10 to 109, and centreChance follows it: -10 gives 78 and 109
        // gives 101.
        p.abstraction = int(gen() % 120) - 10;
        p.centreChance = p.abstraction / 5 + 80;
        pq::PatchSources earlier;
        // Both outputs start from the same filled sources, so entries that neither form writes
        // compare equal too.
        earlier.pixel.assign(size_t(p.maskW * p.maskH), int32_t(gen() % 50));
        earlier.jitter.assign(earlier.pixel.size(), -4);
        pq::PatchSources fast = earlier, plain = earlier;
        const uint32_t seed = gen();
        platform::Random a(seed), b(seed);
        pq::DrawPatchSources(p, a, fast);
        pq::DrawPatchSourcesPlain(p, b, plain);
        ASSERT_EQ(fast.pixel, plain.pixel) << trial;
        ASSERT_EQ(fast.jitter, plain.jitter) << trial;
        // Equal seeds afterwards mean both forms consumed the same draws from their generators.
        ASSERT_EQ(a.seed(), b.seed()) << trial;
        // The sources from the chain's states in every loop the processor has.
        platform::Random c(seed);
        std::vector<uint32_t> states;
        // The states come from a third generator with the same seed, so rebuilding sources from
        // them must land on the plain result.
        pq::ChainPatchStates(p, c, states);
        for (const int lanes : {0, 8, 16}) {
            if (!pq::CanWorkSourcesWide(lanes))
                continue;
            pq::PatchSources wide = earlier;
            pq::SourcesFromStatesWide(p, states.data(), wide, nullptr, lanes);
            ASSERT_EQ(wide.pixel, plain.pixel) << trial << " " << lanes;
            ASSERT_EQ(wide.jitter, plain.jitter) << trial << " " << lanes;
        }
    }
}

TEST(StrokeRows, QueuedStrokesReachEachBlockInOrderOverPasses)
{
    constexpr int kColumns = 6, kRows = 5, kDrawers = 3;
    // Few places: the generating thread often waits for one, or draws.
    pq::StrokeQueue queue(kColumns, kRows, 8);
    std::mutex mutex;
    std::vector<std::vector<int64_t>> seen(kColumns * kRows); // per block, the strokes drawn over it
    struct Reach {
        int x0, y0, x1, y1;
    };
    std::vector<Reach> reaches;
    // Records k on every block its reach covers, in the order the drawers get there; the lock
    // guards seen across the drawer threads and this thread.
    auto draw = [&](int64_t k) {
        const Reach r = reaches[size_t(k)];
        std::lock_guard lock(mutex);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                seen[size_t(y * kColumns + x)].push_back(k);
    };
    std::mt19937 gen(21);
    // The same queue is opened, fed over five passes and closed four times, with fresh drawer
    // threads each round.
    for (int round = 0; round < 4; ++round) {
        queue.open();
        std::vector<std::thread> drawers;
        for (int d = 0; d < kDrawers; ++d)
            drawers.emplace_back([&] {
                // Each drawer takes strokes until take returns a negative number, and reports each
                // one done after drawing it.
                for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
                    draw(k);
                    queue.done(k);
                }
            });
        for (int pass = 0; pass < 5; ++pass) {
            const int count = 1 + int(gen() % 60);
            // This pass's strokes are numbered from first, the queue's count so far, which is why
            // reaches grows to first + count.
            const int64_t first = queue.added();
            {
                std::lock_guard lock(mutex);
                // Cleared each pass, after the previous drain, so each block is compared only with
                // this pass's strokes.
                for (auto& s : seen)
                    s.clear();
                reaches.resize(size_t(first + count));
            }
            for (int k = 0; k < count; ++k) {
                Reach r;
                r.x0 = int(gen() % kColumns);
                r.y0 = int(gen() % kRows);
                // x1 lies in (x0, kColumns] and y1 in (y0, kRows], so every reach covers at least
                // one block.
                r.x1 = r.x0 + 1 + int(gen() % unsigned(kColumns - r.x0));
                r.y1 = r.y0 + 1 + int(gen() % unsigned(kRows - r.y0));
                ASSERT_GE(queue.nextSlot(draw), 0);
                // The reach is stored before add, so a drawer that takes the stroke at once finds
                // it.
                reaches[size_t(first + k)] = r;
                ASSERT_EQ(queue.add(r.x0, r.y0, r.x1, r.y1), first + k);
            }
            // drain is given draw too, and must report success before the blocks are checked.
            ASSERT_TRUE(queue.drain(draw));
            std::lock_guard lock(mutex);
            for (int b = 0; b < kColumns * kRows; ++b) {
                std::vector<int64_t> expected;
                for (int64_t k = first; k < first + count; ++k) {
                    const Reach& r = reaches[size_t(k)];
                    // Block b is column b % kColumns and row b / kColumns, so b 13 is column 1,
                    // row 2.
                    if (b % kColumns >= r.x0 && b % kColumns < r.x1 && b / kColumns >= r.y0 && b / kColumns < r.y1)
                        expected.push_back(k);
                }
                // Each block must have seen exactly this pass's strokes over it, each once, in
                // increasing number.
                ASSERT_EQ(seen[size_t(b)], expected) << round << " " << pass << " " << b;
            }
        }
        queue.close();
        for (std::thread& t : drawers)
            t.join();
    }
}
