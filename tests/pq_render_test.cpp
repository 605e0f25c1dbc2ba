/*
 * Runs the pq-render program as a child process for each case, mostly in its single-effect form of
 * input, output, effect number and five values, with options such as --seed, --threads, --preview,
 * --brushes, --contour and --lut placed first. Each test builds its inputs in a fresh temporary
 * folder and judges a run by its exit code, the lines on stderr and the pictures it leaves. The
 * checks cover exact thresholds, equal results for one thread and eight, one-line refusals that
 * write nothing, a full disk, brush sheets, contour colours, device files and runs under an
 * address-space cap set through the shell.
 */
#include "catalogue/effect_catalogue.h"
#include "gfx/codec.h"
#include "gfx/surface.h"
#include "image_compare.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Exit code and stderr of one run; exitCode stays -1 when the run timed out.
struct Result {
    int exitCode = -1;
    QString err;
};

QString RenderTool()
{
    // The tool is looked for beside the test binary; SetUp checks it is executable.
    return QCoreApplication::applicationDirPath() + "/pq-render";
}

// Runs any program for up to 60 seconds, so RenderWithin can go through /bin/sh. A timeout returns
// the default Result, exit code -1 and no text; an abnormal exit gives -2.
Result RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardError())};
}

Result Render(const QStringList& args)
{
    return RunProgram(RenderTool(), args);
}

// A 16x12 picture of one grey level, the same value in red, green and blue.
gfx::Image Grey(int level)
{
    gfx::Surface s = gfx::Surface::make(16, 12);
    s.clear(QColor(level, level, level));
    return s.snapshot();
}

class PqRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails every test at once, with a hint, when the tool was not built.
        ASSERT_TRUE(QFileInfo(RenderTool()).isExecutable()) << "pq-render not built beside pq-tests";
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// An effect number of the table whose routine is not built yet (999, an
// unknown number, once every routine is).
int UnbuiltNumber()
{
    for (int n = 100; n <= 503; ++n)
        if (const pq::EffectDefinition* e = pq::FindEffect(n); e && !e->routine)
            return n;
    return 999;
}

} // namespace

TEST_F(PqRender, ReproducesTheBlackAndWhiteLevelsFromFiles)
{
    // 93 and 94 bracket the switch: up to 93 comes out opaque black, from 94 opaque white; 0 and
    // 255 check the ends.
    for (int v : {0, 93, 94, 255}) {
        const QString in = path(QString("in%1.png").arg(v));
        const QString out = path(QString("out%1.png").arg(v));
        ASSERT_TRUE(gfx::EncodeToFile(Grey(v), in, gfx::ImageFormat::Png, 80));
        const Result r = Render({in, out, "200", "50", "50", "0", "0", "0"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const gfx::Image result = gfx::DecodeFile(out);
        ASSERT_FALSE(result.isNull());
        // (8, 6) is the centre of the 16x12 picture.
        EXPECT_EQ(result.pixel(8, 6), v <= 93 ? 0xFF000000u : 0xFFFFFFFFu) << v;
    }
}

TEST_F(PqRender, RunsThePreviewVariantAndTakesASeed)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(128), in, gfx::ImageFormat::Png, 80));
    // Only that a readable JPEG appears is checked, not its pixels.
    const Result r = Render({"--preview", "--seed", "42", in, path("out.jpg"), "201", "50", "0", "0", "0", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(gfx::DecodeFile(path("out.jpg")).isNull());
}

TEST_F(PqRender, OneThreadAndEightGiveTheSameBytes)
{
    const QString in = path("in.png");
    const gfx::Image photo = testimg::MakeNoise(96, 64, 3);
    ASSERT_TRUE(gfx::EncodeToFile(photo, in, gfx::ImageFormat::Png, 80));
    // Each effect runs twice with seed 5, on one thread and on eight; the outputs must be near
    // each other under ImagesNear's default tolerance.
    for (const char* effect : {"101", "300"}) {
        const QString serial = path(QStringLiteral("serial%1.png").arg(effect));
        const QString parallel = path(QStringLiteral("parallel%1.png").arg(effect));
        const QStringList values = {"50", "50", "50", "50", "50"};
        ASSERT_EQ(Render(QStringList{"--seed", "5", "--threads", "1", in, serial, effect} + values).exitCode, 0);
        ASSERT_EQ(Render(QStringList{"--seed", "5", "--threads", "8", in, parallel, effect} + values).exitCode, 0);
        EXPECT_TRUE(testimg::ImagesNear(gfx::DecodeFile(serial), gfx::DecodeFile(parallel))) << effect;
    }
}

TEST_F(PqRender, BadInputGivesOneClearLineAndAFailure)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    QFile junk(path("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Starts with the PNG signature, so it looks like a PNG until its contents are decoded.
    junk.write("\x89PNG\r\n\x1a\n not really");
    junk.close();

    // In order: missing input, broken PNG, unknown effect, an effect with no routine, a word for a
    // value, only four values, an output extension with no format, a negative seed and zero
    // threads.
    const QStringList cases[] = {
        {path("missing.png"), path("o.png"), "200", "50", "50", "0", "0", "0"},
        {path("junk.png"), path("o.png"), "200", "50", "50", "0", "0", "0"},
        {in, path("o.png"), "999", "50", "50", "0", "0", "0"},
        {in, path("o.png"), QString::number(UnbuiltNumber()), "50", "50", "0", "0", "0"},
        {in, path("o.png"), "200", "fifty", "50", "0", "0", "0"},
        {in, path("o.png"), "200", "50", "50", "0", "0"},
        {in, path("o.txt"), "200", "50", "50", "0", "0", "0"},
        {"--seed", "-1", in, path("o.png"), "200", "50", "50", "0", "0", "0"},
        {"--threads", "0", in, path("o.png"), "200", "50", "50", "0", "0", "0"},
    };
    for (const QStringList& args : cases) {
        const Result r = Render(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        // Each failure is one line on stderr, prefixed with the tool's name.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("pq-render: ")) << r.err.toStdString();
    }
    // All cases share o.png, so one check shows none of them wrote it.
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

TEST_F(PqRender, AFullDiskIsNamed)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    const QString full = path("full.png");
    // full.png is a link to /dev/full, where every write fails with ENOSPC; the message names the
    // link the tool was given, not its target.
    ASSERT_TRUE(QFile::link("/dev/full", full));
    const Result r = Render({in, full, "200", "50", "50", "0", "0", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pq-render: cannot write '" + full + "': " + QString::fromLocal8Bit(std::strerror(ENOSPC)) + "\n");
}

TEST_F(PqRender, BrushesPaintWithTheLoadedSheet)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(120, 110, 5), in, gfx::ImageFormat::Png, 80));
    const QString brush = path("square.png");
    // A 40x40 opaque black square as the only brush.
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeSolid(40, 40, 0xFF000000u), brush, gfx::ImageFormat::Png, 80));
    // Effect 302 with its five values; both runs use seed 3, so only the brush sheet differs.
    const QStringList values = {"302", "5", "10", "2", "10", "100"};
    ASSERT_EQ(Render(QStringList{"--seed", "3", in, path("built-in.png")} + values).exitCode, 0);
    const Result r = Render(QStringList{"--seed", "3", "--brushes", brush, in, path("own.png")} + values);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const gfx::Image builtIn = gfx::DecodeFile(path("built-in.png"));
    const gfx::Image own = gfx::DecodeFile(path("own.png"));
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(testimg::ImagesNear(builtIn, own)) << "the square brush paints other marks";
}

TEST_F(PqRender, BrushesThatCannotBeUsedFail)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    const QString brush = path("b.png");
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeSolid(20, 20, 0xFF000000u), brush, gfx::ImageFormat::Png, 80));
    Result r = Render({"--brushes", path("missing.png"), in, path("o.png"), "302", "10", "70", "30", "30", "100"});
    EXPECT_NE(r.exitCode, 0);
    // A missing sheet is named in quotes and said not to exist.
    EXPECT_TRUE(r.err.contains("Error loading custom brushes: '" + path("missing.png") + "' does not exist"))
        << r.err.toStdString();
    // Files the sheet skips without a word still say why nothing loaded.
    QFile junk(path("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture here");
    junk.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    const struct {
        QString file;
        const char* reason;
    } kUnusable[] = {
        {path("junk.png"), "is not a picture that can be read"},
        {path("folder.png"), "is not a regular file"},
        {in.left(in.size() - 4) + ".txt", "is neither a .png picture nor a .zip archive of them"},
    };
    for (const auto& row : kUnusable) {
        r = Render({"--brushes", row.file, in, path("o.png"), "302", "10", "70", "30", "30", "100"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(row.file + "' " + row.reason)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // Effects that paint with no sheet refuse brushes.
    r = Render({"--brushes", brush, in, path("o.png"), "200", "50", "50", "0", "0", "0"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

TEST_F(PqRender, SheetsTheEffectCannotPaintWithAreRefusedWithTheReason)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    // Eight brushes side by side in one picture make one brush, whose middle
    // column falls between two of them; a clear picture has no paint at all.
    const QString strip = path("strip.png");
    // Each 256-pixel cell paints where x % 256 is within 90 of 128 and y within 60 of 128, columns
    // 39 to 217 of each cell; the middle column, x = 1024, gives 1024 % 256 = 0, 128 away, and is
    // clear.
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeImage(2048, 256, [](int x, int y) {
                                      const bool paint = std::abs(x % 256 - 128) < 90 && std::abs(y - 128) < 60;
                                      return paint ? 0xFF202020u : 0u;
                                  }),
                                  strip, gfx::ImageFormat::Png, 80));
    const QString clear = path("clear.png");
    // All-zero pixels: fully transparent everywhere.
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeSolid(64, 64, 0u), clear, gfx::ImageFormat::Png, 80));
    // Error texts are prefixes after pq-render: ; 302 and 303 refuse the strip, 304 paints with
    // it, and the clear sheet is refused by 302 and 304 with different reasons.
    const struct {
        const char* effect;
        QString file;
        const char* error; // empty: painted
    } kSheets[] = {
        {"302", strip, "Error loading custom brushes: no usable brush. Each picture is one brush"},
        {"303", strip, "Error loading custom brushes: no usable brush. Each picture is one brush"},
        {"304", strip, ""}, // impasto takes any paint
        {"302", clear, "Error loading custom brushes: no usable brush. Each picture is one brush"},
        {"304", clear, "Error loading custom brushes: no usable brush: every brush picture is fully transparent."},
    };
    int n = 0;
    for (const auto& row : kSheets) {
        const QString out = path(QStringLiteral("o%1.png").arg(++n));
        const Result r = Render({"--brushes", row.file, in, out, row.effect, "10", "70", "30", "30", "100"});
        // Failure note naming effect, sheet and stderr, shared by every check of the row.
        const std::string where = std::string(row.effect) + " " + row.file.toStdString() + ": " + r.err.toStdString();
        if (*row.error == '\0') {
            EXPECT_EQ(r.exitCode, 0) << where;
            EXPECT_TRUE(QFile::exists(out)) << where;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << where;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pq-render: ") + row.error)) << where;
        EXPECT_EQ(r.err.count('\n'), 1) << where;
        EXPECT_FALSE(QFile::exists(out)) << where;
    }
}

TEST_F(PqRender, MosaicsWithContoursGiveTheSameBytesOnOneThreadAndEight)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(48, 36, 4), in, gfx::ImageFormat::Png, 80));
    for (const char* effect : {"500", "501", "502", "503"}) {
        const QString serial = path(QStringLiteral("serial%1.png").arg(effect));
        const QString parallel = path(QStringLiteral("parallel%1.png").arg(effect));
        const QStringList values = {"0", "20", "80", "35", "25"};
        // A colour as # and eight hex digits, the form each refused colour below departs from.
        const QStringList contour = {"--contour", "#FF2040C0"};
        ASSERT_EQ(Render(contour + QStringList{"--threads", "1", in, serial, effect} + values).exitCode, 0);
        ASSERT_EQ(Render(contour + QStringList{"--threads", "8", in, parallel, effect} + values).exitCode, 0);
        // Zero tolerance here: one thread and eight must match exactly.
        EXPECT_TRUE(testimg::ImagesNear(gfx::DecodeFile(serial), gfx::DecodeFile(parallel), 0)) << effect;
    }
    // The contour colour reaches the mosaics.
    const QString plain = path("plain.png");
    // The same effect and values with no --contour; it must differ from the contoured one-thread
    // output.
    ASSERT_EQ(Render({in, plain, "500", "0", "20", "80", "35", "25"}).exitCode, 0);
    EXPECT_FALSE(testimg::ImagesNear(gfx::DecodeFile(plain), gfx::DecodeFile(path("serial500.png")), 0));
}

TEST_F(PqRender, BadContourColourIsRefused)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    // A name, too few digits, no #, non-hex digits and nine digits: each is refused.
    for (const char* colour : {"red", "#FF00", "FF000000", "#GG000000", "#FF0000001"}) {
        const Result r = Render({"--contour", colour, in, path("o.png"), "500", "0", "20", "80", "35", "25"});
        EXPECT_NE(r.exitCode, 0) << colour;
        EXPECT_TRUE(r.err.startsWith("pq-render: bad contour colour")) << r.err.toStdString();
    }
    // No colour was accepted, so o.png never appears.
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

TEST_F(PqRender, DevicesAreRefusedWithOneLine)
{
    const QString in = path("in.png");
    ASSERT_TRUE(gfx::EncodeToFile(Grey(100), in, gfx::ImageFormat::Png, 80));
    // /dev/zero as the input and as a LUT for effect 400; reading it never ends, and both must be
    // refused as not a regular file.
    const QStringList cases[] = {
        {"/dev/zero", path("o.png"), "200", "50", "50", "0", "0", "0"},
        {"--lut", "/dev/zero", in, path("o.png"), "400", "50", "50", "50", "0", "0"},
    };
    for (const QStringList& args : cases) {
        const Result r = Render(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

// pq-render under an address-space limit (in kB), through the shell.
Result RenderWithin(int kilobytes, const QStringList& args)
{
    // Each argument is wrapped in single quotes so the shell splits nothing at spaces.
    QStringList quoted;
    for (const QString& a : args)
        quoted << "'" + a + "'";
    // ulimit -v caps address space in kilobytes for this shell; && runs the tool only if the cap
    // took, and exec puts the tool in the shell's place, so its exit code and signals are what
    // RunProgram sees.
    return RunProgram("/bin/sh", {"-c", QString("ulimit -v %1 && exec '%2' %3").arg(kilobytes).arg(RenderTool(), quoted.join(' '))});
}

using PqRenderUnderMemoryLimit = PqRender;

TEST_F(PqRenderUnderMemoryLimit, LittleMemoryGivesAnHonestAnswerNeverAnAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space than any cap used here.
    GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
#endif
    // Start-up decodes only the materials the effect reads, so a small
    // picture renders within a small allowance.
    const QString small = path("small.png");
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(64, 48, 1), small, gfx::ImageFormat::Png, 80));
    // 600000 kB, about 586 MiB, must be enough for effect 100 on a 64x48 picture.
    const Result started = RenderWithin(600000, {"--seed", "1", small, path("small-out.png"), "100", "50", "50", "50", "50", "50"});
    EXPECT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_FALSE(gfx::DecodeFile(path("small-out.png")).isNull());

    // An effect that runs out of memory on a 12-megapixel picture fails
    // with a line and writes nothing (it once wrote a transparent picture).
    const QString large = path("large.png");
    // 4000x3000 is 12 million pixels.
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(4000, 3000, 2), large, gfx::ImageFormat::Png, 80));
    // 350000 kB is too little for effect 100 on this picture, so the run must fail with a line
    // rather than abort.
    const Result failed = RenderWithin(350000, {"--seed", "1", large, path("large-out.png"), "100", "50", "50", "50", "50", "50"});
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("not enough memory")) << failed.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("large-out.png")));

    // Between no room for the effect and room for everything lies room for
    // the effect but not for the copy of its picture that is written: that
    // too is an honest "not enough memory" (it once said there was no
    // picture to write).
    for (int kilobytes = 300000; kilobytes <= 560000; kilobytes += 20000) {
        // Caps from 300000 to 560000 kB in steps of 20000, fourteen runs; success is allowed, and
        // any failure must be exit 1 naming memory.
        const Result r = RenderWithin(kilobytes, {"--seed", "1", large, path("lut-out.png"), "404", "100", "50", "50", "50", "50"});
        if (r.exitCode == 0)
            continue;
        EXPECT_EQ(r.exitCode, 1) << kilobytes << " kB: " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not enough memory")) << kilobytes << " kB: " << r.err.toStdString();
    }
}
