// The script engine with a fake window and fake effects: slots, RESET and
// the skipped canvas sync, the options it restores and keeps, failures and
// cancels, and every command's failure texts.
#include "engine/runtime/effect_api.h"
#include "engine/runtime/effect_table.h"
#include "engine/runtime/progress.h"
#include "image_compare.h"
#include "platform/run_context.h"
#include "script_engine_support.h"
#include "scripting/script_failure.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <thread>

using namespace pq;
using namespace pqtest;
using testimg::MakeSolid;
using testimg::Premul;

namespace {

// Each colour is opaque, and each fixture image gets its own: SetUp fills the source with kRed and
// the displayed result with kBlue, so a single pixel tells which image it came from. kWhite is
// what a cleared canvas shows.
constexpr gfx::Pixel kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00;

// What the fake painter found: its canvas after the canvas step, its source.
struct Seen {
    // Top-left canvas pixel right after PrepareCanvas. Column 0 lies in the left half the painter
    // never writes, so it keeps what the canvas held before painting: the displayed picture under
    // NOCLEAR and white under CLEAR.
    gfx::Pixel canvas;
    // Top-left pixel of the image the engine gave the effect to read.
    gfx::Pixel source;
};
// Gets one entry per FakePainter call, in call order, so its size counts how often effect 300 ran.
// It is global, so the fixture empties it in SetUp.
std::vector<Seen> gSeen;

// Honours "Erase background" (it runs as effect 300): paints the source's
// right half over the canvas, so the left half shows what it painted over.
void FakePainter(const gfx::Image& source, gfx::Surface& dest, int, int, int, int, int, bool preview)
{
    // The canvas is read after this and before any painting, so the record shows only what the
    // engine's canvas sync and the erase setting left there.
    PrepareCanvas(source, dest, preview);
    gSeen.push_back({dest.row(0)[0], source.pixel(0, 0)});
    // For the 4x2 fixture images width/2 is 2, so columns 2 and 3 take the source and columns 0
    // and 1 keep the earlier canvas. Tests read pixel(3, 0) for what was painted and pixel(0, 0)
    // for what lay beneath.
    for (int y = 0; y < dest.height(); ++y)
        for (int x = dest.width() / 2; x < dest.width(); ++x)
            dest.row(y)[x] = source.pixel(x, y);
}

// The box of the pixels that differ from the background.
QRect DrawnBox(const gfx::Image& image, gfx::Pixel background)
{
    // A null QRect united with a 1x1 rect gives that rect, so the box starts at the first
    // differing pixel. When no pixel differs it stays null, with height 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Sees the window's Cancel and returns as if it had finished.
void CancelledPainter(const gfx::Image&, gfx::Surface& dest, int, int, int, int, int, bool)
{
    // Requests cancel without checking it, so the call returns normally. The test shows the run
    // still ends as cancelled and the green canvas is dropped.
    SharedFields()->cancel.request();
    dest.clear(Qt::green);
}

// Installed as effect 100. The run's error is this message with the script line prefixed.
void FailingEffect(const gfx::Image&, gfx::Surface&, int, int, int, int, int, bool)
{
    throw std::runtime_error("brush sheet missing");
}

class ScriptEngineTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // gSeen outlives each test, so without this the counts of earlier tests would add up.
        gSeen.clear();
        document.source = MakeSolid(4, 2, kRed);
        document.result = MakeSolid(4, 2, kBlue);
    }
    // These live as long as the fixture: effect 300 paints, 301 cancels and 100 throws. Single
    // tests override other numbers locally, as with 102 below.
    ScopedEffectOverride painter{300, FakePainter};
    ScopedEffectOverride cancelled{301, CancelledPainter};
    ScopedEffectOverride failing{100, FailingEffect};
};

} // namespace

TEST_F(ScriptEngineTest, EmptyScriptsAndMissingImagesTouchNothing)
{
    ScriptEngine engine(host);
    // An empty command list fails first, and a null source or null result fails with one shared
    // text. None of the three calls reaches showResult or setEraseBackground.
    EXPECT_EQ(engine.run({}, document.source, document.result, context).error, "Script is empty");
    const std::vector<ScriptCommand> reset = ParseScriptText("RESET").commands;
    EXPECT_EQ(engine.run(reset, {}, document.result, context).error, "No image loaded");
    EXPECT_EQ(engine.run(reset, document.source, {}, context).error, "No image loaded");
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(host.eraseCalls.empty());
}

TEST_F(ScriptEngineTest, SwapMakesTheWorkingImageTheSource)
{
    // SWAP puts the blue working image in the source's place, as resultSource shows, and the old
    // red source in slot dst, which LOAD brings back.
    ScriptRunResult r = run("SWAP\nLOAD dst");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.result.pixel(0, 0), kRed);       // dst now holds the old source
    EXPECT_EQ(r.resultSource.pixel(0, 0), kBlue); // the working image at SWAP

    // Each run starts again from the fixture images. SAVE src writes the blue working image over
    // the source, so RESET brings back blue rather than red.
    r = run("SAVE src\nRESET");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result.pixel(0, 0), kBlue);
}

TEST_F(ScriptEngineTest, ResetShowsTheResultAndTheNextEffectSkipsItsCanvasSync)
{
    // Erase background off: the second effect paints over what RESET put on
    // display (the first effect's result), not over the source it reads,
    // even when a command between them changed the working image.
    context.textures = {MakeSolid(4, 4, 0xFF808080)};
    // NOCLEAR keeps erase off through both effects. The texture step between RESET and the second
    // effect changes the working image without anything new being shown.
    const ScriptRunResult ok = run("NOCLEAR\nEFFECT 300 0 0 0 0 0\nRESET\nTEXTURE #0 50 1\nEFFECT 300 0 0 0 0 0");
    ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].canvas, kBlue);  // the first effect painted over the result
    EXPECT_EQ(gSeen[1].source, kRed);   // the second read the source photo...
    EXPECT_EQ(gSeen[1].canvas, kBlue);  // ...over the first effect's result
    ASSERT_EQ(host.shown.size(), 2u);   // before the first effect and at RESET, not before the second
    EXPECT_EQ(host.shown[1].pixel(3, 0), kBlue);
    EXPECT_EQ(ok.result.pixel(0, 0), kBlue);
    EXPECT_EQ(ok.result.pixel(3, 0), kRed);
}

TEST_F(ScriptEngineTest, OnlyTheEffectRightAfterResetSkipsItsCanvasSync)
{
    // Before the first effect, at RESET, not before the effect after it,
    // and again before the one after that.
    ASSERT_TRUE(run("EFFECT 300 0 0 0 0 0\nRESET\nEFFECT 300 0 0 0 0 0\nEFFECT 300 0 0 0 0 0").ok());
    EXPECT_EQ(host.shown.size(), 3u);
}

TEST_F(ScriptEngineTest, TwoResetsPutTheSourceOnDisplay)
{
    // The first RESET shows the untouched blue working image and puts the red source in its place.
    // The second RESET shows that red picture, and the effect right after it paints over it
    // without a canvas sync.
    ASSERT_TRUE(run("RESET\nRESET\nNOCLEAR\nEFFECT 300 0 0 0 0 0").ok());
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].canvas, kRed);
}

TEST_F(ScriptEngineTest, ClearErasesBeforeTheEffect)
{
    // CLEAR turns erase on, so the canvas is white even though RESET has just shown a picture.
    ASSERT_TRUE(run("RESET\nCLEAR\nEFFECT 300 0 0 0 0 0").ok());
    EXPECT_EQ(gSeen.at(0).canvas, kWhite);
}

TEST_F(ScriptEngineTest, ANumberWithoutARoutinePassesThePictureAndStillShowsIt)
{
    // No routine is registered under 999. The working image passes through unchanged, is still
    // shown once, and the progress label names the number.
    const ScriptRunResult r = run("EFFECT 999 1 2 3 4 5");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(testimg::ImagesNear(MakeSolid(4, 2, kBlue), r.result));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(steps, QStringList{"1/1 Effect 999"});
}

TEST_F(ScriptEngineTest, EraseBackgroundComesBackAndContoursStayAfterAFailure)
{
    document.eraseOn = true;
    const ScriptRunResult r = run("# header\n\nNOCLEAR\nCONTOUR ON #80FF0000\nEFFECT 300 0 0 0 0 0\nSAVE a\nLOAD b");
    EXPECT_EQ(r.error, "Line 7: Slot \"b\" not found");
    EXPECT_TRUE(r.result.isNull());
    EXPECT_TRUE(r.resultSource.isNull());
    // The run failed, yet erase is back on as it was before NOCLEAR. The contour switch and its
    // colour keep what CONTOUR set.
    EXPECT_TRUE(document.eraseOn);
    EXPECT_TRUE(document.contoursOn);
    EXPECT_EQ(document.contourRGB, 0x80FF0000u);
    // The picture on display when the run started is back.
    EXPECT_EQ(document.result.pixel(0, 0), kBlue);
    // Column 3 is blue too: the red that the effect painted into the right half was rolled back
    // along with the display.
    EXPECT_EQ(document.result.pixel(3, 0), kBlue);

    document.eraseOn = false;
    // The reverse case: erase was off before the run, so CLEAR turning it on does not last, while
    // CONTOUR OFF does.
    ASSERT_TRUE(run("CLEAR\nCONTOUR OFF").ok());
    EXPECT_FALSE(document.eraseOn);
    EXPECT_FALSE(document.contoursOn);
}

TEST_F(ScriptEngineTest, AnEffectThatSawCancelDidNotFinish)
{
    const ScriptRunResult r = run("NOCLEAR\nEFFECT 301 0 0 0 0 0\nSAVE a");
    EXPECT_EQ(r.error, "Cancelled by user");
    EXPECT_TRUE(r.result.isNull());
    EXPECT_TRUE(document.eraseOn);
    EXPECT_EQ(document.result.pixel(0, 0), kBlue);
    // Only two progress steps were reported, so the run stopped before SAVE a, the third command,
    // reported its own.
    EXPECT_EQ(steps.size(), 2);
}

TEST_F(ScriptEngineTest, ACancelInsideAnEffectEndsTheRun)
{
    // Effect 102 requests cancel and then calls CheckCancellation itself. The run ends with the
    // same text as a cancel noticed after an effect returns.
    ScopedEffectOverride aborting{102, [](const gfx::Image&, gfx::Surface&, int, int, int, int, int, bool) {
                                      SharedFields()->cancel.request();
                                      CheckCancellation();
                                  }};
    const ScriptRunResult r = run("NOCLEAR\nEFFECT 102 0 0 0 0 0\nSAVE a");
    EXPECT_EQ(r.error, "Cancelled by user");
    EXPECT_TRUE(r.resultSource.isNull());
    EXPECT_TRUE(document.eraseOn);
    EXPECT_EQ(steps.size(), 2);
}

TEST_F(ScriptEngineTest, ACancelBetweenCommandsStopsBeforeTheNext)
{
    // onStep runs as each command reports progress. Cancelling when the third reports means the
    // second effect never paints, so gSeen holds only the first.
    onStep = [this](int step) {
        if (step == 3)
            document.shared->cancel.request();
    };
    const ScriptRunResult r = run("EFFECT 300 0 0 0 0 0\nSAVE a\nEFFECT 300 0 0 0 0 0");
    EXPECT_EQ(r.error, "Cancelled by user");
    EXPECT_EQ(gSeen.size(), 1u);
    // The red right half painted by the first effect is rolled back with the display.
    EXPECT_EQ(document.result.pixel(0, 0), kBlue);
}

TEST_F(ScriptEngineTest, EffectExceptionsNameTheirLine)
{
    const ScriptRunResult r = run("SAVE a\n# note\nEFFECT PencilSketch1 0 0 0 0 0");
    EXPECT_EQ(r.error, "Line 3: brush sheet missing");
}

TEST_F(ScriptEngineTest, SlotAndImageCommandFailures)
{
    // Texture #1 exists but holds a null image, so it fails as empty, not as missing.
    context.textures = {MakeSolid(8, 8, kWhite), gfx::Image()};
    context.frames = {MakeSolid(8, 8, 0xFF000000)};
    // Frame sizes add the border to both sides of the 4x2 fixture. FRAME 1000000 asks for 4 + 2 x
    // 1000000 by 2 + 2 x 1000000, and 2147483647 gives 4294967298 by 4294967296, which the message
    // reports unwrapped although it is past the int range.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"LOAD mine", "Line 1: Slot \"mine\" not found"},
        {"BLEND other 50", "Line 1: Slot \"other\" not found for BLEND"},
        {"TEXTURE #5 30 1", "Line 1: Texture #5 not found (only 2 available)"},
        {"TEXTURE #1 30 1", "Line 1: Texture #1 is empty"},
        {"FRAME #1", "Line 1: Frame #1 not found (only 1 available)"},
        {"RESIZE 100000 100000", "Line 1: Could not create 100000x100000 surface"},
        {"RESIZE 20000 20000", "Line 1: Could not create 20000x20000 surface"},
        {"RESIZE 0.4 5", "Line 1: Could not create 0x5 surface"},
        {"RESIZE 1e30% 1", "Line 1: Could not create 1000000000000000x1 surface"},
        {"FRAME 1000000", "Line 1: Could not create 2000004x2000002 surface"},
        {"FRAME #0 2147483647", "Line 1: Could not create 4294967298x4294967296 surface"},
        {"FRAME brushstrokes", "Line 1: No brush atlas available for brushstrokes frame"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.script).error, c.error) << c.script;

    context.textures.clear();
    context.frames.clear();
    // With nothing loaded, TEXTURE without a number and FRAME #0 ask the user to select first
    // instead of counting what is available.
    EXPECT_EQ(run("TEXTURE").error, "Line 1: No texture loaded (select a texture first)");
    EXPECT_EQ(run("FRAME #0").error, "Line 1: No frame loaded (select a frame first)");
    context.brushAtlas = MakeSolid(10, 10, kWhite);
    // With an atlas present, the brushstrokes frame reaches the same size check as FRAME and
    // reports the same 2000004x2000002.
    EXPECT_EQ(run("FRAME brushstrokes 1000000").error, "Line 1: Could not create 2000004x2000002 surface");
    const ScriptRunResult framed = run("FRAME brushstrokes 10");
    EXPECT_TRUE(framed.ok()) << framed.error.toStdString();
    // A 10-pixel border on each side: 4 + 20 by 2 + 20.
    EXPECT_EQ(framed.result.size(), QSize(24, 22));
}

// FRAME brushstrokes paints with brushes of 10 to 200 pixels: 9 paints as
// 10 and 201 as 200, while 11 and 199 are sizes of their own.
TEST_F(ScriptEngineTest, TheBrushstrokesFrameBrushIsHeldBetweenTenAndTwoHundred)
{
    document.source = testimg::MakeImage(40, 30, [](int x, int y) { return Premul(x * 6, y * 8, 120); });
    document.result = document.source;
    // A sheet of 5 x 5 dark slanted strokes, each of its own length.
    context.brushAtlas = testimg::MakeImage(100, 100, [](int x, int y) {
        // Cell index 0 to 24 in the 5x5 grid of 20-pixel cells, counted across each row.
        const int cell = y / 20 * 5 + x / 20;
        const double u = x % 20 - 9.5, v = y % 20 - 9.5;
        // A 45-degree ellipse. Its half-length runs from 4 to 8 with the column, and its
        // half-width from 2 to 4 in steps of 0.5 with the row; integer division makes cell / 5 the
        // row before the 0.5 scaling.
        const double along = (u + v) * 0.7071 / (4 + cell % 5), across = (u - v) * 0.7071 / (2 + cell / 5 * 0.5);
        return along * along + across * across <= 1 ? Premul(20, 20, 20) : Premul(255, 255, 255);
    });
    // Each render seeds its own run context's generator with 3, so two renders differ only when
    // the brush size they end up using differs.
    const auto framed = [&](int brush) {
        auto seeded = EffectRunContext::begin(false);
        seeded->rng.setSeed(3);
        platform::ScopedRunContext scope(seeded.get());
        const ScriptRunResult r = run(QStringLiteral("FRAME brushstrokes 24 brush=%1").arg(brush));
        EXPECT_TRUE(r.ok()) << brush << ": " << r.error.toStdString();
        return r.result;
    };
    const struct {
        int outside, edge, inside;
    } rows[] = {{9, 10, 11}, {201, 200, 199}};
    for (const auto& row : rows) {
        const gfx::Image edge = framed(row.edge);
        // Tolerance 0: the held value must give exactly the same pixels.
        EXPECT_TRUE(testimg::ImagesNear(framed(row.outside), edge, 0)) << row.outside << " paints as " << row.edge;
        EXPECT_FALSE(testimg::ImagesNear(framed(row.inside), edge, 0)) << row.inside << " differs from " << row.edge;
    }
}

TEST_F(ScriptEngineTest, TextureScaleZeroTakesTheDefault)
{
    document.result = testimg::MakeImage(32, 32, [](int x, int y) { return Premul(x * 8, y * 8, 128); });
    document.source = document.result;
    context.textures = {testimg::MakeImage(7, 5, [](int x, int y) { return Premul(x * 30, y * 50, 90); })};
    // A zero scale falls back to this context scale. With the same seed, "TEXTURE 50 0" must
    // therefore match an explicit 2 and differ from 0.01.
    context.textureScale = 2.0f;
    auto textured = [&](const char* script) {
        auto seeded = EffectRunContext::begin(false);
        seeded->rng.setSeed(11);
        platform::ScopedRunContext scope(seeded.get());
        const ScriptRunResult r = run(script);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.result;
    };
    EXPECT_TRUE(testimg::ImagesNear(textured("TEXTURE 50 2"), textured("TEXTURE 50 0")));
    EXPECT_FALSE(testimg::ImagesNear(textured("TEXTURE 50 0.01"), textured("TEXTURE 50 0")));
}

TEST_F(ScriptEngineTest, ResizeTakesTheSourceAlongAndRecentres)
{
    document.source = MakeSolid(40, 20, kRed);
    document.result = MakeSolid(40, 20, kBlue);
    // 40x20 at 50% by 25% is 20x5. The source is resized along with it, so RESET gives red at that
    // size, and the view is centred once.
    const ScriptRunResult r = run("RESIZE 50% 25%\nRESET");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result.size(), QSize(20, 5));
    EXPECT_EQ(r.result.pixel(0, 0), kRed);
    EXPECT_EQ(r.resultSource.size(), QSize(20, 5));
    EXPECT_EQ(host.centred, 1);
    EXPECT_EQ(steps.front(), "1/2 Resize to 50%x25%");
    // 0.1% of 40 is 0.04, yet the width comes out 1, unlike the pixel width 0.4 that fails above
    // as 0.
    EXPECT_EQ(run("RESIZE 0.1% 7").result.size(), QSize(1, 7));
}

TEST_F(ScriptEngineTest, BlendTextFontAndEnhanceMakeNewPictures)
{
    document.source = MakeSolid(40, 20, kRed);
    document.result = MakeSolid(40, 20, kBlue);
    // Slot b holds the blue working image and LOAD src makes it red. Blending b at 100 covers it
    // wholly with blue.
    ScriptRunResult r = run("SAVE b\nLOAD src\nBLEND b 100");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result.pixel(5, 5), kBlue);
    // Empty text leaves the picture exactly as it was on display.
    r = run("TEXT 0 0 \"\"");
    EXPECT_TRUE(r.result.sameAs(document.result));
    // FONT sets green ink. Text at an enormous size still succeeds and covers the top-left pixel
    // with that green.
    r = run("FONT Arial 0 regular #FF00FF00\nTEXT 0 0 \"MM\" size=1e9");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.result.pixel(0, 0), kGreen);
    r = run("ENHANCE");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result.size(), QSize(40, 20));
}

TEST_F(ScriptEngineTest, FontSettingsLastOneRunAndSizeZeroKeepsTheSize)
{
    const gfx::Image blue = MakeSolid(60, 60, kBlue);
    // One engine serves both runs, so any font state it kept between runs would show in the
    // second.
    ScriptEngine engine(host);
    auto inked = [&](const char* script) {
        const ScriptRunResult r = engine.run(ParseScriptText(script).commands, blue, blue, context);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return std::pair{DrawnBox(r.result, kBlue), r.result};
    };
    // The size-0 FONT line keeps the 40 set just before it. The box is the extent of the text's
    // pixels.
    const QRect big = inked("FONT Arial 40 bold #FF00FF00\nFONT Arial 0\nTEXT 0 0 I").first;
    const auto [small, next] = inked("TEXT 0 0 I");
    EXPECT_GT(big.height(), small.height() + 8); // 40 kept through "FONT Arial 0"; 24 in the next run
    // The centre of the second run's glyph is white, so the green ink did not carry over either.
    EXPECT_EQ(next.pixel(small.center().x(), small.center().y()), kWhite);
}

TEST_F(ScriptEngineTest, ASlotSavedBeforeAResizeIsStretchedToTheWorkingSize)
{
    document.source = MakeSolid(40, 20, kRed);
    document.result = MakeSolid(40, 20, kBlue);
    // After RESIZE 200% 300% the working size is 80x60. BLEND stretches the 40x20 slot to that
    // size, so even the far corner is blue.
    const ScriptRunResult r = run("SAVE small\nRESIZE 200% 300%\nLOAD src\nBLEND small 100");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.result.size(), QSize(80, 60));
    EXPECT_EQ(r.result.pixel(79, 59), kBlue);
}

TEST_F(ScriptEngineTest, LutCommandsChangeTheChoiceForGood)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath("my warm.cube");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    // The file exists but is empty. Choosing it records the path and leaves the data empty.
    ASSERT_TRUE(run("LUT_FILE \"" + file + "\"").ok());
    EXPECT_EQ(document.lut.filePath, file);
    EXPECT_TRUE(document.lut.data.isEmpty());
    // An unknown embedded name falls back to the first embedded LUT and clears the file path.
    ASSERT_TRUE(run("LUT_EMBEDDED no such look").ok());
    EXPECT_TRUE(document.lut.filePath.isEmpty());
    const QStringList names = EmbeddedLUTNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(document.lut.name, names.front());
    // Matching an embedded name ignores case.
    ASSERT_TRUE(run("LUT_EMBEDDED " + names.back().toUpper()).ok());
    EXPECT_EQ(document.lut.name, names.back());
}

TEST_F(ScriptEngineTest, ALutFileThatIsNotThereEndsTheRunAndKeepsTheChoice)
{
    const QTemporaryDir dir;
    const QString missing = dir.filePath("gone.cube");
    // Records the embedded choice that the failing run must leave in place.
    ASSERT_TRUE(run("LUT_EMBEDDED").ok());
    const QString chosen = document.lut.name;
    const ScriptRunResult r = run("RESET\nLUT_FILE \"" + missing + "\"\nEFFECT 300 1 2 3 4 5");
    EXPECT_EQ(r.error, "Line 2: LUT file \"" + missing + "\" not found");
    EXPECT_TRUE(gSeen.empty()); // the effect after it did not run
    EXPECT_TRUE(document.lut.filePath.isEmpty());
    EXPECT_EQ(document.lut.name, chosen);
}

TEST_F(ScriptEngineTest, RunsOnAWorkerWhileTheUiThreadServesItsCalls)
{
    document.source = MakeSolid(64, 32, kRed);
    document.result = MakeSolid(64, 32, kBlue);
    const QString script = "NOCLEAR\nEFFECT 300 0 0 0 0 0\nTEXT 50% 50% Hi size=20 shadow=on\nRESIZE 32 16";
    // Reference result from a run on the test thread.
    const ScriptRunResult onUiThread = run(script);
    ASSERT_TRUE(onUiThread.ok()) << onUiThread.error.toStdString();

    const std::vector<ScriptCommand> commands = ParseScriptText(script).commands;
    ScriptRunResult onWorker;
    std::atomic<bool> done{false};
    // Only the engine runs on the worker. The test thread serves the UI bridge through pumpUntil
    // until done is set or 60000 ms pass.
    std::thread worker([&] {
        ScriptEngine engine(host);
        // A fresh blue result, because the first run left document.result at its 32x16 output.
        onWorker = engine.run(commands, document.source, MakeSolid(64, 32, kBlue), context);
        done = true;
    });
    const bool finished = bridge->pumpUntil([&] { return done.load(); }, 60000);
    // Joined before any ASSERT can return, since destroying a joinable std::thread calls
    // std::terminate.
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(onWorker.ok()) << onWorker.error.toStdString();
    EXPECT_TRUE(testimg::ImagesNear(onUiThread.result, onWorker.result));
    EXPECT_EQ(document.result.size(), QSize(32, 16));
}

TEST(ScriptSurfaceSize, EachLimitHoldsOnBothSides)
{
    // kMaxScriptSide bounds each side on its own. 20000x10000 is the largest pixel count, so one
    // more row or column either way is refused.
    const struct {
        int64_t width, height;
        bool allowed;
    } kSizes[] = {
        {1, 1, true},
        {0, 1, false},
        {1, 0, false},
        {kMaxScriptSide, 1, true},
        {kMaxScriptSide + 1, 1, false},
        {1, kMaxScriptSide, true},
        {1, kMaxScriptSide + 1, false},
        {20000, 10000, true}, // exactly the most pixels
        {20000, 10001, false},
        {10001, 20000, false},
    };
    for (const auto& row : kSizes) {
        bool allowed = true;
        // A refused size throws ScriptFailure, whose message names the size that was asked for.
        try {
            CheckScriptSurfaceSize(row.width, row.height);
        } catch (const ScriptFailure& failure) {
            allowed = false;
            EXPECT_EQ(failure.message(), QStringLiteral("Could not create %1x%2 surface").arg(row.width).arg(row.height));
        }
        EXPECT_EQ(allowed, row.allowed) << row.width << " x " << row.height;
    }
}
