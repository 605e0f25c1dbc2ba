// pq-render --batch and --batch-script: the window's batch headless, every
// message on its own line, outputs beside the inputs, marked 300 DPI where
// the format carries it, and files that give nothing listed at the end.
#include "gfx/codec.h"
#include "image_compare.h"
#include "scripting/script_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

// Outcome of one run: exitCode is the tool's own only after a normal exit, and lines holds stdout
// split at newlines with empty pieces dropped, so a trailing newline or blank line adds no entry.
struct Result {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// Starts pq-render from the test binary's own folder and waits up to 240 seconds. On timeout it
// kills the child and waits again so none outlives the test, giving -3; an abnormal exit gives -2,
// since there is no exit code to read.
Result Render(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/pq-render", args);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return {-3, {}, "timed out"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

class PqRenderBatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes a 60x40 noise picture in the given format at quality 90 and returns its path. gtest
    // allows ASSERT only in functions returning void, so a failed encode is an EXPECT that marks
    // the test failed while the path is still returned.
    QString photo(const QString& name, gfx::ImageFormat format)
    {
        const QString file = path(name);
        EXPECT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(60, 40, 3), file, format, 90));
        return file;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PqRenderBatch, WritesEachOutputBesideItsInputAndPrintsEveryMessage)
{
    const QStringList files{photo("photo.JPG", gfx::ImageFormat::Jpeg), photo("scan.bmp", gfx::ImageFormat::Bmp),
                            photo("X.JPEG", gfx::ImageFormat::Jpeg)};
    // The effect number and its five values come right after --batch, then the inputs, which are
    // reported in this order.
    const Result r = Render(QStringList{"--batch", "200", "50", "50", "50", "50", "50"} + files);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.lines, QStringList({"Processing image 1 of 3...", "Processing image 2 of 3...",
                                    "Processing image 3 of 3...", "Batch complete: 3 of 3 images processed."}));
    // Outputs keep the input's stem, add _PQ and lower-case the extension; a .bmp input is written
    // as .png, so scan.bmp gives scan_PQ.png.
    for (const char* name : {"photo_PQ.jpg", "scan_PQ.png", "X_PQ.jpeg"}) {
        const QImage written(path(QString::fromLatin1(name)));
        ASSERT_FALSE(written.isNull()) << name;
        EXPECT_EQ(written.size(), QSize(60, 40));
        // 11811 dots per metre is 300 dots per inch: 300 / 0.0254 = 11811.02.
        EXPECT_EQ(written.dotsPerMeterX(), 11811) << name;
    }
}

TEST_F(PqRenderBatch, CollidingNamesGetANumberAndFailuresAreListed)
{
    // A .png name over bytes no decoder accepts, so this input fails at loading rather than at
    // saving.
    QFile broken(path("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture here");
    broken.close();
    // a.png and a.bmp both map to a_PQ.png, so the later one gets _2 before the extension; noext
    // is a real PNG but has no extension to save under.
    const QStringList files{photo("a.png", gfx::ImageFormat::Png), photo("a.bmp", gfx::ImageFormat::Bmp),
                            path("broken.png"), photo("noext", gfx::ImageFormat::Png)};
    const Result r = Render(QStringList{"--batch", "200", "50", "50", "50", "50", "50"} + files);
    EXPECT_EQ(r.exitCode, 1) << "two of four files gave nothing";
    EXPECT_TRUE(QFile::exists(path("a_PQ.png")));
    EXPECT_TRUE(QFile::exists(path("a_PQ_2.png")));
    EXPECT_FALSE(QFile::exists(path("broken_PQ.png")));
    EXPECT_FALSE(QFile::exists(path("noext_PQ")));
    ASSERT_GE(r.lines.size(), 3);
    EXPECT_TRUE(r.lines.contains("Failed to load image: " + path("broken.png")));
    EXPECT_TRUE(r.lines.contains("Error saving image \"noext\": Invalid extension"));
    // After the summary come only the failures, in input order, each as the input's base name, a
    // colon and the message printed while it ran.
    const qsizetype end = r.lines.indexOf("Batch complete: 2 of 4 images processed.");
    ASSERT_GE(end, 0);
    EXPECT_EQ(r.lines.mid(end + 1), QStringList({"broken.png: Failed to load image: " + path("broken.png"),
                                                 "noext: Invalid extension"}));
}

TEST_F(PqRenderBatch, RunsABuiltInScriptAndSaysSoFirst)
{
    const QStringList files{photo("one.png", gfx::ImageFormat::Png), photo("two.png", gfx::ImageFormat::Png)};
    // A builtin: name picks a script shipped with the tool; the announced name shows the
    // underscore as a space.
    const Result r = Render(QStringList{"--batch-script", "builtin:Pseudo_HDR"} + files);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_FALSE(r.lines.isEmpty());
    EXPECT_EQ(r.lines.first(), "Batch will run script: Pseudo HDR");
    EXPECT_EQ(r.lines.last(), "Batch complete: 2 of 2 images processed.");
    EXPECT_TRUE(QFile::exists(path("one_PQ.png")));
}

TEST_F(PqRenderBatch, AFailingScriptStepWritesNothingAndTheBatchGoesOn)
{
    const QString script = path("texture.pqs");
    // Texture #99 does not exist, so the script parses but every picture fails when it runs.
    ASSERT_TRUE(pq::WriteScriptFile(script, "RESET\nTEXTURE #99 50 1\n"));
    const QStringList files{photo("one.png", gfx::ImageFormat::Png), photo("two.png", gfx::ImageFormat::Png)};
    const Result r = Render(QStringList{"--batch-script", script} + files);
    EXPECT_EQ(r.exitCode, 1) << "no file was processed";
    EXPECT_FALSE(QFile::exists(path("one_PQ.png")));
    EXPECT_FALSE(QFile::exists(path("two_PQ.png")));
    const qsizetype end = r.lines.indexOf("Batch complete: 0 of 2 images processed.");
    ASSERT_GE(end, 0) << r.lines.join('\n').toStdString();
    // The summary plus one failure line for each of the two files, and nothing after them.
    ASSERT_EQ(r.lines.size(), end + 3);
    EXPECT_TRUE(r.lines[end + 1].startsWith("one.png: "));
}

TEST_F(PqRenderBatch, AScriptWithErrorsIsToldAndRunsNothing)
{
    const QString script = path("bad.pqs");
    ASSERT_TRUE(pq::WriteScriptFile(script, "RESET\nFROB 1 2\n"));
    const Result r = Render({"--batch-script", script, photo("one.png", gfx::ImageFormat::Png)});
    EXPECT_EQ(r.exitCode, 1);
    // Parse errors come before any picture is touched, so stdout holds only the heading and one
    // line per error, with no progress or summary.
    EXPECT_EQ(r.lines, QStringList({"Script has errors:", "Line 2: Unknown command \"FROB\""}));
    EXPECT_FALSE(QFile::exists(path("one_PQ.png")));
}

TEST_F(PqRenderBatch, OutputNamesUpToTheFoldersLimitAreWritten)
{
    // NAME_PQ.png for inputs of 246 to 252 bytes is 249 to 255 bytes long;
    // 253 bytes give 256, one more than a name may have.
    const auto named = [](int bytes) { return QString(bytes - 4, QLatin1Char('b')) + ".png"; };
    const QStringList files{photo(named(246), gfx::ImageFormat::Png), photo(named(252), gfx::ImageFormat::Png),
                            photo(named(253), gfx::ImageFormat::Png)};
    const Result r = Render(QStringList{"--batch", "200", "50", "50", "50", "50", "50"} + files);
    EXPECT_EQ(r.exitCode, 1) << "one file gave nothing";
    // 242 b's come from the 246-byte input: 246 - 4 for .png, and _PQ.png adds 7 for 249 bytes.
    EXPECT_TRUE(QFile::exists(path(QString(242, QLatin1Char('b')) + "_PQ.png")));
    EXPECT_TRUE(QFile::exists(path(QString(248, QLatin1Char('b')) + "_PQ.png")));
    EXPECT_TRUE(r.lines.contains("Batch complete: 2 of 3 images processed.")) << r.lines.join('\n').toStdString();
    // The 253-byte input's output is refused by the file system; the tool prints the system's own
    // text for ENAMETOOLONG in the local encoding, quoting the input's name.
    const QString tooLong = "Error saving image \"" + named(253) + "\": " + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
    EXPECT_TRUE(r.lines.contains(tooLong)) << r.lines.join('\n').toStdString();
}
