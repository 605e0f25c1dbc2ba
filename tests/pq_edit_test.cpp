// pq-edit runs document edits from the command line; bad input and refused
// edits print one line, exit non-zero and write nothing.
#include "gfx/codec.h"
#include "image_compare.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// exitCode stays -1 when the run did not finish within the wait, and is -2 when the process
// crashed. stdout is not kept.
struct Result {
    int exitCode = -1;
    QString err;
};

Result Edit(const QStringList& args)
{
    QProcess p;
    // pq-edit is expected in the same directory as the test binary.
    p.start(QCoreApplication::applicationDirPath() + "/pq-edit", args);
    // A program that fails to start also makes this wait fail, so that case returns -1 with empty
    // stderr too.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardError())};
}

class PqEdit : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory holding in.png, a 64x48 translucent noise picture
    // from seed 21. out.png is not created.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        input = dir.filePath("in.png");
        output = dir.filePath("out.png");
        photo = testimg::MakeNoise(64, 48, 21, false);
        ASSERT_TRUE(gfx::EncodeToFile(photo, input, gfx::ImageFormat::Png, 80));
    }
    gfx::Image Written() const { return gfx::DecodeFile(output); }

    QTemporaryDir dir;
    QString input;
    QString output;
    gfx::Image photo;
};

TEST_F(PqEdit, AFullDiskIsNamed)
{
    const QString full = dir.filePath("full.png");
    // Writes to /dev/full fail with ENOSPC, so the expected message carries the system's text for
    // that error.
    ASSERT_TRUE(QFile::link("/dev/full", full));
    const Result r = Edit({input, full, "rotate-right"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pq-edit: cannot write '" + full + "': " + QString::fromLocal8Bit(std::strerror(ENOSPC)) + "\n");
}

TEST_F(PqEdit, RotatesBothWays)
{
    // Turning right takes 64x48 to 48x64 and moves the top-left pixel to the top-right corner (47,
    // 0). Turning left moves it to the bottom-left corner (0, 63).
    ASSERT_EQ(Edit({input, output, "rotate-right"}).exitCode, 0);
    const gfx::Image right = Written();
    ASSERT_EQ(right.size(), QSize(48, 64));
    EXPECT_EQ(right.pixel(47, 0), photo.pixel(0, 0));
    ASSERT_EQ(Edit({input, output, "rotate-left"}).exitCode, 0);
    EXPECT_EQ(Written().pixel(0, 63), photo.pixel(0, 0));
}

TEST_F(PqEdit, CropsToTheRectangleOnTheImage)
{
    // The arguments are two corners: (10,5)-(30,25) is the 20x20 rectangle at (10, 5). In the
    // second call, (-20,40)-(10,100) is clipped to x 0..10 and y 40..48 of the 64x48 image, giving
    // 10x8.
    ASSERT_EQ(Edit({input, output, "crop", "10", "5", "30", "25"}).exitCode, 0);
    EXPECT_TRUE(testimg::ImagesNear(photo.copyRect(QRect(10, 5, 20, 20)), Written()));
    ASSERT_EQ(Edit({input, output, "crop", "-20", "40", "10", "100"}).exitCode, 0);
    EXPECT_EQ(Written().size(), QSize(10, 8));
}

TEST_F(PqEdit, DrawsText)
{
    const Result r = Edit({"--bold", "--shadow", input, output, "text", "4", "30", "20.5", "#FFFF0000", "Hi"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const gfx::Image drawn = Written();
    ASSERT_EQ(drawn.size(), photo.size());
    // Only checks that some pixels changed and that the size stayed the same.
    EXPECT_FALSE(testimg::ImagesNear(photo, drawn));
}

TEST_F(PqEdit, FramesTheImageAtItsPlace)
{
    // Wood around an opening x 10..109, y 8..91.
    const QRect opening(QPoint(10, 8), QPoint(109, 91));
    const gfx::Pixel wood = testimg::Premul(90, 60, 30);
    const gfx::Image frame =
        testimg::MakeImage(120, 100, [&](int x, int y) { return opening.contains(x, y) ? gfx::Pixel(0) : wood; });
    const QString framePath = dir.filePath("frame.png");
    ASSERT_TRUE(gfx::EncodeToFile(frame, framePath, gfx::ImageFormat::Png, 80));
    // An opaque photo: a translucent one would show the margin colour.
    const gfx::Image opaque = testimg::MakeRamp(64, 48);
    const QString opaquePath = dir.filePath("opaque.png");
    ASSERT_TRUE(gfx::EncodeToFile(opaque, opaquePath, gfx::ImageFormat::Png, 80));
    const Result r = Edit({opaquePath, output, "frame", framePath, "5", "#FF0000FF"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const gfx::Image framed = Written();
    // The image plus the frame's border and twice the margin.
    ASSERT_EQ(framed.size(), QSize(64 + 20 + 10, 48 + 16 + 10));
    EXPECT_TRUE(testimg::ImagesNear(opaque, framed.copyRect(QRect(15, 13, 64, 48)), 0));
    // (12, 10) is inside the opening but before the photo starts, so it shows the margin colour.
    EXPECT_EQ(framed.pixel(12, 10), 0xFF0000FFu);
    EXPECT_EQ(framed.pixel(0, 0), wood);
}

// The page's size in points, as its /MediaBox gives it.
QSize PageSizeOf(const QByteArray& pdf)
{
    // Captures the box's four numbers; the size is x2-x1 by y2-y1, rounded.
    static const QRegularExpression kBox(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    const QRegularExpressionMatch box = kBox.match(QString::fromLatin1(pdf));
    if (!box.hasMatch())
        return {};
    return QSize(qRound(box.captured(3).toDouble() - box.captured(1).toDouble()),
                 qRound(box.captured(4).toDouble() - box.captured(2).toDouble()));
}

// One A4 page (595 x 842 points), turned by --landscape.
TEST_F(PqEdit, PrintsOnePdfPage)
{
    const QString pdf = dir.filePath("page.pdf");
    const QSize portrait(595, 842);
    const QSize landscape(842, 595);
    // Options come before the input path. With --landscape, width and height swap.
    for (const auto& [args, page] :
         {std::pair{QStringList{input, pdf, "print"}, portrait},
          std::pair{QStringList{"--landscape", "--mode", "original", "--image-dpi", "0", "--margin", "-5", input, pdf,
                                "print"},
                    landscape},
          std::pair{QStringList{"--mode", "stretch", "--margin", "25", input, pdf, "print"}, portrait},
          std::pair{QStringList{"--landscape", input, pdf, "print"}, landscape}}) {
        const Result r = Edit(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        // Requiring a line end after "/Type /Page" keeps "/Type /Pages" from being counted.
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1) << args.join(' ').toStdString();
        EXPECT_EQ(PageSizeOf(bytes), page) << args.join(' ').toStdString();
        // No .part file may remain next to the finished PDF.
        EXPECT_FALSE(QFileInfo::exists(pdf + ".part"));
    }
}

TEST_F(PqEdit, RefusalsWriteNothing)
{
    // A frame with a solid centre has no opening.
    const QString solid = dir.filePath("solid.png");
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeRamp(40, 30), solid, gfx::ImageFormat::Png, 80));
    // solid.png is an opaque ramp with no transparent opening, so every frame that uses it is
    // refused.
    const QList<QStringList> bad = {
        {input, output, "crop", "100", "100", "120", "120"}, // off the image
        {input, output, "crop", "10", "10", "10", "20"},     // empty
        {input, output, "crop", "a", "0", "5", "5"},
        {input, output, "crop", "0", "0"},
        {input, output, "text", "4", "30", "nan", "#FFFF0000", "Hi"},
        {input, output, "text", "4", "30", "12", "red", "Hi"},
        {input, output, "text", "4", "30", "12", "#FFFF0000", "   "},
        {input, output, "spin"},
        {input, output, "frame", dir.filePath("missing.png"), "10", "#FFFFFFFF"},
        {input, output, "frame", solid, "10", "#FFFFFFFF"},
        {input, output, "frame", solid, "-1", "#FFFFFFFF"},
        {input, output, "frame", solid, "99999", "#FFFFFFFF"},
        {input, output, "frame", solid, "10", "white"},
        {input, output, "print"},                            // not a .pdf
        {input, dir.filePath("out.pdf"), "rotate-left"},    // not an image
        {"--mode", "fit", input, dir.filePath("out.pdf"), "print"},
        {"--margin", "500", input, dir.filePath("out.pdf"), "print"},
        {"--image-dpi", "x", input, dir.filePath("out.pdf"), "print"},
        {"--frobnicate", input, output, "rotate-left"},
        {dir.filePath("missing.png"), output, "rotate-left"},
        {input, dir.filePath("out.tga"), "rotate-left"},
        {},
    };
    // Every refused run must exit 1, print exactly one line starting "pq-edit: ", and leave
    // neither out.png nor out.pdf behind. Both files are checked for every argument list.
    for (const QStringList& args : bad) {
        const Result r = Edit(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("pq-edit: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output)) << args.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf"))) << args.join(' ').toStdString();
    }
}

} // namespace
