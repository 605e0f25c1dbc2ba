/*
 * Tests the vibrance filter, the auto-enhance image pass and the asynchronous auto-enhance
 * command. The helpers in the anonymous namespace run the filter into a fresh surface and measure
 * results: luminance, mean luminance and per-channel spread. The filter and image tests compare
 * outputs with their inputs or with hand-worked pixel values. The command tests use the EngineTest
 * fixture's host: a run is started, the event loop is pumped until the worker hands back, and the
 * host's result, source, history and messages are checked. Teardown waits until no command worker
 * is left, so none outlives a test.
 */
#include "engine_test_support.h"
#include "image_compare.h"

#include "engine/services/auto_enhance.h"
#include "workspace/auto_enhance_command.h"
#include "engine/services/vibrance_pop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace testimg;

namespace {

// Runs VibrancePop into a surface of the source's own size with the final flag false, passing the
// five ints through in order, and returns the written pixels as an image.
gfx::Image Vibrance(const gfx::Image& src, int v, int s, int c, int p, int e)
{
    gfx::Surface dest = gfx::Surface::make(src.size());
    pq::VibrancePop(src, dest, v, s, c, p, e, false);
    return dest.snapshot();
}

// Luminance as the enhancement measures it.
int Lum(Pixel p)
{
    // Channel 2 takes the red weight and channel 0 the blue one, rounded to nearest and clamped;
    // e.g. (140, 120, 120) gives 41.86 + 70.44 + 13.68 = 125.98, so 126.
    return std::clamp(int(std::nearbyint(0.299 * Channel(p, 2) + 0.587 * Channel(p, 1) + 0.114 * Channel(p, 0))), 0,
                      255);
}

// Averages over every pixel, transparent ones included.
double MeanLum(const gfx::Image& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += Lum(img.pixel(x, y));
    return sum / (double(img.width()) * img.height());
}

// Standard deviation of one channel over rows y0..y1 - 1.
double Spread(const gfx::Image& img, int c, int y0, int y1)
{
    double sum = 0, sq = 0;
    // The pixel count of the row band, used as the divisor for both the mean and the mean of
    // squares.
    const double n = double(img.width()) * (y1 - y0);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double v = Channel(img.pixel(x, y), c);
            sum += v;
            sq += v * v;
        }
    // Variance as E[v²] − E[v]²; the max with zero keeps a tiny negative from floating-point
    // cancellation out of sqrt.
    return std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
}

} // namespace

// ---- Vibrance ---------------------------------------------------------------

TEST(VibrancePop, NeutralValuesAndStrengthZeroReturnTheInput)
{
    const gfx::Image opaque = MakeNoise(40, 30, 1);
    // Both neutral cases must match: all-zero settings with the last value 100, and strong
    // settings with the last value 0.
    EXPECT_TRUE(ImagesNear(opaque, Vibrance(opaque, 0, 0, 0, 0, 100)));
    EXPECT_TRUE(ImagesNear(opaque, Vibrance(opaque, 100, -60, 80, 50, 0)));
    // Semi-transparent colours pass through un-premultiply and premultiply.
    const gfx::Image faint = MakeNoise(40, 30, 2, false);
    const gfx::Image out = Vibrance(faint, 0, 0, 0, 0, 100);
    // A tolerance of 1 allows the rounding of the un-premultiply and premultiply round trip.
    EXPECT_TRUE(ImagesNear(faint, out, 1));
    EXPECT_TRUE(IsValidPremultiplied(out));
}

TEST(VibrancePop, StatedGains)
{
    // Saturation -100 without skin protection: every pixel becomes its grey.
    const gfx::Image src = MakeNoise(20, 20, 3);
    const gfx::Image grey = Vibrance(src, 0, -100, 0, 0, 100);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Pixel p = src.pixel(x, y), q = grey.pixel(x, y);
            // The grey value on a 0..1 scale from the red, green and blue channels; times 255 it
            // is compared with each output channel, and 0.51 allows rounding to the nearest
            // integer.
            const float luma = 0.299f * Channel(p, 2) / 255.0f + 0.587f * Channel(p, 1) / 255.0f +
                            0.114f * Channel(p, 0) / 255.0f;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(Channel(q, c), luma * 255.0f, 0.51f);
        }

    // Vibrance 100: pure red has no room to gain; a dull colour is spread.
    EXPECT_EQ(Vibrance(MakeSolid(3, 3, Premul(255, 0, 0)), 100, 0, 0, 0, 100).pixel(1, 1), Premul(255, 0, 0));
    // A red–green gap of 20 must more than double, to over 40.
    const Pixel dull = Vibrance(MakeSolid(3, 3, Premul(140, 120, 120)), 100, 0, 0, 0, 100).pixel(1, 1);
    EXPECT_GT(Channel(dull, 2) - Channel(dull, 1), 20 * 2);

    // Skin hue (35 degrees) with full protection keeps 30 % of the change.
    const Pixel skin = Premul(200, 150, 79); // hue (150 - 79) / 121 * 60 = 35.2
    // Saturation -100 with full skin protection versus none; protection should leave about 70 % of
    // the red–blue gap of 121, about 85.
    const Pixel kept = Vibrance(MakeSolid(3, 3, skin), 0, -100, 0, 100, 100).pixel(1, 1);
    const Pixel gone = Vibrance(MakeSolid(3, 3, skin), 0, -100, 0, 0, 100).pixel(1, 1);
    // Without protection the pixel goes fully grey, so red equals blue.
    EXPECT_EQ(Channel(gone, 2), Channel(gone, 0));
    const double ratio = double(Channel(kept, 2) - Channel(kept, 0)) / (200 - 79);
    EXPECT_NEAR(ratio, 0.7, 0.02);
}

TEST(VibrancePop, NegativeVibranceFadesWithoutInverting)
{
    const gfx::Image src = MakeNoise(30, 30, 4);
    const gfx::Image out = Vibrance(src, -100, 0, 0, 0, 100);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const Pixel p = src.pixel(x, y), q = out.pixel(x, y);
            // Red stays on its side of green.
            ASSERT_GE((Channel(p, 2) - Channel(p, 1)) * (Channel(q, 2) - Channel(q, 1)), 0) << x << "," << y;
        }
    // Values beyond the ranges are clamped.
    EXPECT_TRUE(ImagesNear(out, Vibrance(src, -5000, 0, 0, -7, 900)));
}

TEST(VibrancePop, TransparentPixelsAndDestOfAnotherSize)
{
    // Columns 0..3 have alpha zero but non-zero colour bytes; columns 4..7 are opaque. The
    // destination is wider (12) and shorter (4) than the 8×6 source.
    const gfx::Image src = MakeImage(8, 6, [](int x, int) { return x < 4 ? Pixel(0x00302010) : Premul(90, 60, 30); });
    gfx::Surface dest = gfx::Surface::make(12, 4);
    dest.clear(Qt::red);
    pq::VibrancePop(src, dest, 50, 20, 10, 40, 70, true);
    const gfx::Image out = dest.snapshot();
    // A transparent source pixel comes out as all zero, whatever its colour bytes were.
    EXPECT_EQ(out.pixel(0, 0), 0u);   // written as all zero
    // Column 10 lies beyond the source's width of 8, so the red fill there is replaced by zero.
    EXPECT_EQ(out.pixel(10, 0), 0u);  // beyond the source: cleared
    // Pixel (5, 3) comes from the opaque half and keeps full alpha.
    EXPECT_EQ(Channel(out.pixel(5, 3), 3), 255);
}

TEST(VibrancePop, DestOfTheSourcesSizeIsWrittenWholeAsALargerOneIsOverTheSource)
{
    // Odd sizes, so any row or column handling by size shows up in the comparison.
    const gfx::Image src = MakeNoise(21, 9, 7);
    gfx::Surface same = gfx::Surface::make(src.size());
    same.clear(Qt::red);
    pq::VibrancePop(src, same, 30, -20, 15, 40, 70, false);
    gfx::Surface larger = gfx::Surface::make(25, 11);
    larger.clear(Qt::red);
    pq::VibrancePop(src, larger, 30, -20, 15, 40, 70, false);
    const gfx::Image a = same.snapshot(), b = larger.snapshot();
    // Over the source's 21×9 area, the larger destination must hold exactly what the same-size one
    // holds.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
    // (22, 10) lies outside the source on both axes and must be cleared.
    EXPECT_EQ(b.pixel(22, 10), 0u);
}

// The vibrance weight takes u sqrt(u) for pow(u, 1.5): the same float for
// every single-precision u in 0..1 (checked for all of them once; here a
// spread of them and both ends).
TEST(VibrancePop, RootTimesValueRoundsAsThePower)
{
    uint32_t top = 0;
    const float one = 1.0f;
    // top takes the bit pattern of 1.0f. Non-negative floats order like their bit patterns as
    // unsigned ints, so counting bits upward walks the floats from 0 towards 1, subnormals
    // included.
    std::memcpy(&top, &one, sizeof top);
    // The step is 1 within 64 patterns of zero or of top, and 1021 in between.
    for (uint32_t bits = 0; bits <= top; bits += (bits < 64 || top - bits < 64) ? 1 : 1021) {
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        // Widened to double first, so both sides compute in double and are compared after rounding
        // to float.
        const double u = f;
        ASSERT_EQ(float(u * std::sqrt(u)), float(std::pow(u, 1.5))) << bits;
    }
}

// ---- Auto-enhance -----------------------------------------------------------

TEST(AutoEnhance, UniformGreyFollowsTheFixedCurve)
{
    // lo and hi meet, so the range is 0..255: 50 % stays, 25 % darkens to
    // about 23 %; 75 % would brighten to about 81 % but the photo's mean is
    // above 185, so it keeps its mean.
    EXPECT_EQ(pq::AutoEnhanceImage(MakeSolid(20, 20, Premul(128, 128, 128))).pixel(3, 3), Premul(128, 128, 128));
    // A 25 % grey (64) comes out at 60, about 23.5 %.
    EXPECT_EQ(pq::AutoEnhanceImage(MakeSolid(20, 20, Premul(64, 64, 64))).pixel(3, 3), Premul(60, 60, 60));
    // A 75 % grey (191) is unchanged, because the mean rule overrides the curve's brightening.
    EXPECT_EQ(pq::AutoEnhanceImage(MakeSolid(20, 20, Premul(191, 191, 191))).pixel(3, 3), Premul(191, 191, 191));
}

TEST(AutoEnhance, StretchesADarkFlatPhoto)
{
    const gfx::Image dark = MakeImage(64, 48, [](int x, int) {
        // A horizontal ramp from 60 at x = 0 to 60 + 60·63/63 = 120 at x = 63.
        const int v = 60 + x * 60 / 63;
        return Premul(v, v, v);
    });
    const gfx::Image out = pq::AutoEnhanceImage(dark);
    // After stretching, the darkest column reaches black and the lightest reaches white.
    EXPECT_EQ(out.pixel(0, 10), Premul(0, 0, 0));
    EXPECT_EQ(out.pixel(63, 10), Premul(255, 255, 255));
    // At x = 16 the input is 60 + 960/63 = 75; stretched, it must fall below 60.
    EXPECT_LT(Lum(out.pixel(16, 10)), 60);
    EXPECT_FALSE(out.sameAs(dark));
}

TEST(AutoEnhance, BrightPhotosKeepTheirMean)
{
    // Full range (a black and a white column), mean luminance about 195:
    // the curve would brighten it.
    const gfx::Image bright = MakeImage(80, 60, [](int x, int y) {
        if (x == 0 || x == 79)
            return x == 0 ? Premul(0, 0, 0) : Premul(255, 255, 255);
        // Columns 1..78 run from 170 to 229 with red above green above blue, so the luminance is a
        // little below v.
        const int v = 170 + (x * 7 + y * 3) % 60;
        return Premul(v, v - 5, v - 10);
    });
    // The mean luminance may move by at most 3.
    EXPECT_NEAR(MeanLum(pq::AutoEnhanceImage(bright)), MeanLum(bright), 3.0);
}

TEST(AutoEnhance, BlackStaysBlackAndAlphaIsKept)
{
    const gfx::Image src = MakeImage(40, 30, [](int x, int y) {
        // Columns 0..9 are black at alpha 200, columns 10..19 are fully transparent, and the rest
        // are colours at varying alpha from 20 to 255.
        if (x < 10)
            return Premul(0, 0, 0, 200);
        if (x < 20)
            return Pixel(0);
        return Premul((x * 9) % 256, (y * 11) % 256, 128, 20 + (x * y) % 236);
    });
    const gfx::Image out = pq::AutoEnhanceImage(src);
    EXPECT_TRUE(IsValidPremultiplied(out));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Every pixel's alpha is unchanged.
            ASSERT_EQ(Channel(out.pixel(x, y), 3), Channel(src.pixel(x, y), 3));
            if (x < 20) {
                // The black and the transparent columns must come back bit for bit.
                ASSERT_EQ(out.pixel(x, y), src.pixel(x, y));
            }
        }
}

TEST(AutoEnhance, TransparentPixelsDoNotCountInTheStatistics)
{
    // A grey patch beside a transparent area gets the same treatment as a
    // photo of only that grey.
    const gfx::Image half = MakeImage(40, 20, [](int x, int) { return x < 20 ? Pixel(0) : Premul(100, 100, 100); });
    const gfx::Image full = MakeSolid(40, 20, Premul(100, 100, 100));
    // x = 35 lies in the grey patch of both images.
    EXPECT_EQ(pq::AutoEnhanceImage(half).pixel(35, 10), pq::AutoEnhanceImage(full).pixel(35, 10));
}

TEST(AutoEnhance, SmoothsBlueSkyButNotGreySky)
{
    // Noisy sky below a black and a white band (so that the tonal range is
    // already full); the spread is measured well inside the sky.
    platform::Random rng(9);
    auto sky = [&](int r, int g, int b) {
        return MakeImage(60, 60, [&, r, g, b](int, int y) {
            if (y < 10)
                return Premul(0, 0, 0);
            if (y < 20)
                return Premul(255, 255, 255);
            // One offset shared by all three channels, so the noise shifts brightness without
            // changing hue.
            const int n = rng.random(13) - 6;
            return Premul(r + n, g + n, b + n);
        });
    };
    const gfx::Image blue = sky(70, 110, 210);
    const gfx::Image grey = sky(150, 150, 160);
    // Channel 0 in rows 30..49, well below the bands: the blue sky's spread must drop under 60 %,
    // while the grey sky's must stay above 90 %.
    EXPECT_LT(Spread(pq::AutoEnhanceImage(blue), 0, 30, 50), 0.6 * Spread(blue, 0, 30, 50));
    EXPECT_GT(Spread(pq::AutoEnhanceImage(grey), 0, 30, 50), 0.9 * Spread(grey, 0, 30, 50));
}

TEST(AutoEnhance, EmptyInputComesBackAndThreadsDoNotMatter)
{
    // A default-constructed image gives a null result.
    EXPECT_TRUE(pq::AutoEnhanceImage({}).isNull());
    const gfx::Image src = MakeNoise(90, 70, 10, false);
    const gfx::Image pooled = pq::AutoEnhanceImage(src);
    // The pooled result must match the serial one within ImagesNear's default tolerance.
    EXPECT_TRUE(ImagesNear(pooled, RunSerially([&] { return pq::AutoEnhanceImage(src); })));
}

// ---- Auto-enhance command ------------------------------------------------------

class AutoEnhanceCommandTest : public pqtest::EngineTest {
protected:
    void TearDown() override
    {
        // Waits on the class-wide worker count before base teardown, so no worker hands back into
        // a torn-down host.
        EXPECT_TRUE(pumpUntil([] { return pq::AutoEnhanceCommand::workerCount() == 0; }));
        EngineTest::TearDown();
    }

    // Every value the command passes to its busy callback, in call order.
    std::vector<bool> busy;
    // Declared after busy, so busy is built first and destroyed last, and the callback never
    // writes into a destroyed vector.
    pq::AutoEnhanceCommand command{[this](bool b) { busy.push_back(b); }};
};

TEST_F(AutoEnhanceCommandTest, RefusesWithoutDocumentOrDuringAnApply)
{
    EXPECT_EQ(command.run(), pq::AutoEnhanceCommand::Outcome::NoImage);
    loadDocument(MakeNoise(20, 20, 1));
    // Any effect number other than -1 counts as an effect in progress; 300 is used here.
    host->effectNumber = 300;
    EXPECT_EQ(command.run(), pq::AutoEnhanceCommand::Outcome::EffectRunning);
    // Each refusal posts its own message, in order.
    EXPECT_EQ(host->messages, (QStringList{"no image loaded", "effect running"}));
    // A refused run never reports busy.
    EXPECT_TRUE(busy.empty());
}

TEST_F(AutoEnhanceCommandTest, ShowsTheEnhancedSourceAsANewStepTwiceAlike)
{
    const gfx::Image photo = MakeNoise(48, 36, 2, false); // kept losslessly by the history
    loadDocument(photo);
    // Seeds the history with one entry, so one enhancement brings the count to 2.
    host->history.save(photo, photo);
    ASSERT_EQ(command.run(), pq::AutoEnhanceCommand::Outcome::Started);
    ASSERT_TRUE(pumpUntil([&] { return command.pending() == 0; }));
    const gfx::Image first = host->result;
    EXPECT_TRUE(ImagesNear(pq::AutoEnhanceImage(photo), first));
    // The source stays the original photo; only the displayed result changes.
    EXPECT_TRUE(host->source.sameAs(photo));
    EXPECT_EQ(host->history.count(), 2);
    // Busy is reported true at the start and false at the hand-back.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    // Again: it starts from the source, not from the result.
    ASSERT_EQ(command.run(), pq::AutoEnhanceCommand::Outcome::Started);
    ASSERT_TRUE(pumpUntil([&] { return command.pending() == 0; }));
    // The second run starts from the same source, so it gives the same result as the first and
    // adds a third history entry.
    EXPECT_TRUE(ImagesNear(first, host->result));
    EXPECT_EQ(host->history.count(), 3);

    gfx::Image display, source;
    ASSERT_TRUE(host->history.undo(display, source));
    // Two undos step back over both enhancements to the seeded photo.
    ASSERT_TRUE(host->history.undo(display, source));
    EXPECT_TRUE(ImagesNear(photo, display));
}

TEST_F(AutoEnhanceCommandTest, DropsTheResultWhenTheDocumentChangedMeanwhile)
{
    loadDocument(MakeNoise(64, 48, 3));
    ASSERT_EQ(command.run(), pq::AutoEnhanceCommand::Outcome::Started);
    const gfx::Image other = MakeNoise(30, 30, 4);
    // The document is replaced while the worker is still running.
    loadDocument(other); // another photo opened before the hand-back
    ASSERT_TRUE(pumpUntil([&] { return command.pending() == 0; }));
    // The stale result is dropped: the new photo stays displayed and no history entry is added,
    // yet busy still ends with false.
    EXPECT_TRUE(host->result.sameAs(other));
    EXPECT_EQ(host->history.count(), 0);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(AutoEnhanceCommandTest, AHandBackAfterTheCommandIsGoneIsDropped)
{
    const gfx::Image photo = MakeNoise(64, 48, 5);
    loadDocument(photo);
    std::vector<bool> seen;
    {
        // The command is destroyed right after starting, before its worker hands back.
        pq::AutoEnhanceCommand shortLived([&](bool b) { seen.push_back(b); });
        ASSERT_EQ(shortLived.run(), pq::AutoEnhanceCommand::Outcome::Started);
    }
    // The instance is gone, so the class-wide worker count is the only way left to wait.
    ASSERT_TRUE(pumpUntil([] { return pq::AutoEnhanceCommand::workerCount() == 0; }));
    EXPECT_TRUE(host->result.sameAs(photo));
    // Only the starting true arrives; the closing false is never delivered after destruction.
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}
