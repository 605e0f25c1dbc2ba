/*
 * Checks the image repository: user brushes loaded from PNG files and zip archives into a sheet of
 * 256-pixel cells, eight to a 2048-wide row; the limits that refuse too many brushes, too large a
 * file or too large a picture; and the built-in pictures the embedded archive supplies. Helpers
 * encode solid-colour PNGs in memory and write them to a temporary folder, and pixel helpers read
 * alpha from the top byte and measure how long a cell's mark is. The repository is shared by the
 * whole process, so LoadedRepository creates it once when needed, and each fixture saves the
 * member it overwrites in SetUp and puts it back in TearDown. The last group checks the
 * watercolour paper's sample table for small, large and missing papers, and that concurrent and
 * repeated requests share one table.
 */
#include "engine/repository/brush_sheet.h"
#include "engine/repository/image_repository.h"
#include "engine/repository/watercolor_paper.h"
#include "platform/embedded.h"
#include "platform/ui_bridge.h"
#include "platform/zip_archive.h"
#include "stored_zip.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace {

// Creates the shared repository only when it is not yet loaded, so the built-in checks run in any
// order on one full start-up.
pq::ImageRepository& LoadedRepository()
{
    pq::ImageRepository& form = pq::Repository();
    if (!form.loaded())
        form.create();
    return form;
}

// The PNG bytes serve both as plain files and as zip members.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage Solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// Writing replaces any earlier content, which the repeated writes of one file name rely on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Alpha is the top 8 bits of the 32-bit pixel.
int AlphaAt(const gfx::Image& img, int x, int y) { return int(img.pixel(x, y) >> 24); }

// The test effects 302 and 303 use to keep a cell of a brush sheet.
bool CellKept(const gfx::Image& sheet, int index)
{
    // Samples the cell's middle column, 128 pixels in, at five heights from 64 to 192; any alpha
    // above 10 there counts as a kept brush.
    const QRect r = pq::BrushCellRect(index);
    for (int y : {64, 96, 128, 160, 192})
        if (AlphaAt(sheet, r.left() + 128, r.top() + y) > 10)
            return true;
    return false;
}

// True only when every pixel of r, both edge rows and columns included, has alpha exactly 0.
bool CellEmpty(const gfx::Image& sheet, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (AlphaAt(sheet, x, y) != 0)
                return false;
    return true;
}

// Ratio of the principal second moments of a cell's weight (alpha, or
// darkness on a white atlas): 1 for a round mark, large for a long one.
double Elongation(const gfx::Image& sheet, const QRect& r, bool darkness)
{
    // w is the total weight and sx, sy the weighted sums of coordinates, which give the centroid
    // (cx, cy).
    double w = 0, sx = 0, sy = 0;
    auto weight = [&](int x, int y) {
        const gfx::Pixel p = sheet.pixel(x, y);
        // On an opaque atlas the green channel stands for the grey, and darkness is 255 minus it;
        // otherwise the alpha byte is the weight.
        return darkness ? 255.0 - double((p >> 8) & 255) : double(p >> 24);
    };
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double a = weight(x, y);
            w += a;
            sx += a * x;
            sy += a * y;
        }
    // A cell with no weight has no centroid and returns 0.
    if (w <= 0)
        return 0;
    const double cx = sx / w, cy = sy / w;
    // Second moments about the centroid: the weighted covariance of the mark.
    double mxx = 0, myy = 0, mxy = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double a = weight(x, y);
            mxx += a * (x - cx) * (x - cx);
            myy += a * (y - cy) * (y - cy);
            mxy += a * (x - cx) * (y - cy);
        }
    // The covariance's eigenvalues are tr / 2 plus or minus the square root of tr * tr / 4 - det;
    // for mxx = 4, myy = 1, mxy = 0 that is tr = 5, det = 4, disc = 1.5, so l1 = 4, l2 = 1 and the
    // ratio 4.
    const double tr = mxx + myy, det = mxx * myy - mxy * mxy;
    // max keeps rounding from taking the root of a slightly negative number.
    const double disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
    const double l1 = tr / 2 + disc, l2 = tr / 2 - disc;
    // A mark with no spread across its axis, such as a one-pixel line, counts as endlessly long.
    return l2 > 0 ? l1 / l2 : 1e9;
}

// Keeps the active sheet of the repository across a test that changes it.
class BrushLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Saved before the test loads anything and restored in TearDown, so later tests find the
        // sheet unchanged.
        saved = pq::Repository().brushes;
    }
    void TearDown() override { pq::Repository().brushes = saved; }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    gfx::Image saved;
};

TEST_F(BrushLoading, NinePngsFillTwoRowsInOrder)
{
    QStringList files;
    for (int i = 0; i < 9; ++i) {
        const QString name = path(QStringLiteral("b%1.png").arg(i));
        // Brush i is opaque with red 10 + 20i, so each cell's colour tells which file filled it.
        WriteFile(name, PngBytes(Solid(64, 64, QColor(10 + 20 * i, 0, 0))));
        files << name;
    }
    QString error;
    // Nine brushes at eight cells per 2048-pixel row need two 256-pixel rows, hence 512 high.
    ASSERT_EQ(pq::Repository().loadBrushesToRepository(files, &error), 9) << error.toStdString();
    const gfx::Image& sheet = pq::Repository().brushes;
    ASSERT_EQ(sheet.width(), 2048);
    ASSERT_EQ(sheet.height(), 512);
    // A 64 x 64 brush is enlarged to the whole cell.
    for (int i = 0; i < 9; ++i) {
        const QRect r = pq::BrushCellRect(i);
        // Opaque red only: 0xFF000000 with the red value in bits 16 to 23; corners and centre show
        // a 64 x 64 brush fills its cell.
        for (const QPoint p : {r.topLeft(), r.bottomRight(), r.center()})
            EXPECT_EQ(sheet.pixel(p.x(), p.y()), 0xFF000000u | uint32_t(10 + 20 * i) << 16) << "cell " << i;
    }
    EXPECT_EQ(pq::BrushCellRect(8).topLeft(), QPoint(0, 256));
    // Cells 9 to 15, the rest of the second row, stay fully transparent.
    for (int i = 9; i < 16; ++i)
        EXPECT_TRUE(CellEmpty(sheet, pq::BrushCellRect(i))) << "cell " << i;
}

TEST_F(BrushLoading, WideBrushIsScaledAndCentred)
{
    // The upper-case extension is still taken as PNG.
    const QString name = path(QStringLiteral("wide.PNG"));
    WriteFile(name, PngBytes(Solid(512, 128, Qt::blue)));
    ASSERT_EQ(pq::Repository().loadBrushesToRepository({name}), 1);
    const gfx::Image& sheet = pq::Repository().brushes;
    ASSERT_EQ(sheet.size(), QSize(2048, 256));
    // 512 x 128 scales to 256 x 64, centred down the cell: rows 96 to 159 are opaque, 95 and 160
    // are not.
    for (int x : {0, 100, 255}) {
        EXPECT_EQ(AlphaAt(sheet, x, 95), 0);
        EXPECT_EQ(AlphaAt(sheet, x, 96), 255);
        EXPECT_EQ(AlphaAt(sheet, x, 159), 255);
        EXPECT_EQ(AlphaAt(sheet, x, 160), 0);
    }
    // x = 256 is in the second cell, which holds nothing.
    EXPECT_EQ(AlphaAt(sheet, 256, 128), 0);
}

TEST_F(BrushLoading, ZipMembersAndPlainFiles)
{
    const QString zip = path(QStringLiteral("set.ZIP"));
    // Only the three decodable pictures become brushes, in archive order, including the one in a
    // subfolder with a mixed-case extension.
    WriteFile(zip, testzip::StoredZip({{QStringLiteral("a.png"), PngBytes(Solid(40, 80, Qt::red))},
                                       {QStringLiteral("readme.txt"), QByteArray("brushes by nobody")},
                                       {QStringLiteral("sub/b.Png"), PngBytes(Solid(80, 40, Qt::green))},
                                       {QStringLiteral("broken.png"), QByteArray("not a picture")},
                                       {QStringLiteral("c.png"), PngBytes(Solid(30, 30, Qt::blue))}}));
    const QString text = path(QStringLiteral("notes.txt"));
    WriteFile(text, "hello");
    QString error;
    // From plain text, the archive and a missing path, all three brushes come from the archive.
    ASSERT_EQ(pq::Repository().loadBrushesToRepository({text, zip, path(QStringLiteral("missing.png"))}, &error), 3);
    // Skipped non-pictures, the broken member and the missing file leave no error text.
    EXPECT_TRUE(error.isEmpty());
    const gfx::Image& sheet = pq::Repository().brushes;
    // Cell centres at x = 128, 384 and 640 hold red, green and blue.
    EXPECT_EQ(sheet.pixel(128, 128), 0xFFFF0000u);
    EXPECT_EQ(sheet.pixel(256 + 128, 128), 0xFF00FF00u);
    EXPECT_EQ(sheet.pixel(512 + 128, 128), 0xFF0000FFu);
    // The 40 x 80 brush is 128 x 256, centred.
    EXPECT_EQ(AlphaAt(sheet, 63, 128), 0);
    EXPECT_EQ(AlphaAt(sheet, 64, 128), 255);
}

TEST_F(BrushLoading, NothingLoadableLeavesTheSheet)
{
    const gfx::Image before = pq::Repository().brushes;
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({}), 0);
    const QString text = path(QStringLiteral("a.txt"));
    WriteFile(text, "x");
    const QString fake = path(QStringLiteral("fake.png"));
    WriteFile(fake, "no png here");
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({text, fake}), 0);
    // The sheet is left as it was: the same picture, or still null if there was none.
    EXPECT_TRUE(pq::Repository().brushes.sameAs(before) || (before.isNull() && pq::Repository().brushes.isNull()));
}

TEST_F(BrushLoading, DamagedArchivesAreSkipped)
{
    const gfx::Image before = pq::Repository().brushes;
    const QString good = path(QStringLiteral("good.png"));
    WriteFile(good, PngBytes(Solid(10, 10, Qt::red)));
    QByteArray zip = testzip::StoredZip({{QStringLiteral("a.png"), PngBytes(Solid(40, 80, Qt::red))}});
    // Cutting the last 30 bytes damages the archive's end.
    zip.truncate(zip.size() - 30);
    const QString bad = path(QStringLiteral("bad.zip"));
    WriteFile(bad, zip);
    QString error;
    // The readable brush loads; the reason the archive was skipped is kept.
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({good, bad}, &error), 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(pq::Repository().brushes.size(), QSize(2048, 256));
    // Nothing readable at all: no sheet change.
    pq::Repository().brushes = before;
    // The sheet was reset to its earlier state, so any change here would show.
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({bad}, &error), 0);
    EXPECT_TRUE(pq::Repository().brushes.sameAs(before) || (before.isNull() && pq::Repository().brushes.isNull()));
}

TEST_F(BrushLoading, LimitsStopHostileInput)
{
    // More brushes than a sheet may hold.
    std::vector<std::pair<QString, QByteArray>> members;
    const QByteArray tiny = PngBytes(Solid(2, 2, Qt::black));
    for (int i = 0; i <= pq::kMaxBrushes; ++i)
        members.emplace_back(QStringLiteral("m%1.png").arg(i), tiny);
    const QString many = path(QStringLiteral("many.zip"));
    WriteFile(many, testzip::StoredZip(members));
    QString error;
    // The whole archive is refused, not cut at kMaxBrushes members, and the error names the limit.
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({many}, &error), 0);
    EXPECT_TRUE(error.contains(QString::number(pq::kMaxBrushes)));

    // A file above the size limit.
    const QString big = path(QStringLiteral("big.png"));
    // One byte over the file size limit.
    WriteFile(big, QByteArray(int(pq::kMaxBrushFileBytes + 1), 'x'));
    error.clear();
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({big}, &error), 0);
    EXPECT_FALSE(error.isEmpty());

    // A picture whose header claims 100000 x 100000 pixels is skipped
    // before anything is decoded.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The file is the PNG signature followed by one IHDR chunk and no image data.
    QByteArray ihdr("IHDR");
    // Appends v most significant byte first, as PNG stores its numbers.
    auto be32 = [](QByteArray& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.append(char((v >> s) & 255));
    };
    be32(ihdr, 100000);
    be32(ihdr, 100000);
    // Bit depth 8, colour type 6, then compression, filter and interlace 0: 13 bytes of chunk
    // data.
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // The chunk length counts only the data, not the 4-byte chunk type.
    be32(png, uint32_t(ihdr.size() - 4));
    png.append(ihdr);
    // The CRC covers type and data, so the header is well formed.
    be32(png, testzip::Crc32(ihdr));
    const QString bomb = path(QStringLiteral("bomb.png"));
    WriteFile(bomb, png);
    error.clear();
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({bomb}, &error), 0);
    // Refused by its claimed size without error text, as an undecodable picture is.
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(BrushLoading, LimitsLetThroughWhatIsWithinThem)
{
    // A full sheet.
    std::vector<std::pair<QString, QByteArray>> members;
    const QByteArray tiny = PngBytes(Solid(2, 2, Qt::black));
    for (int i = 0; i < pq::kMaxBrushes; ++i)
        members.emplace_back(QStringLiteral("m%1.png").arg(i), tiny);
    const QString full = path(QStringLiteral("full.zip"));
    WriteFile(full, testzip::StoredZip(members));
    QString error;
    // Exactly kMaxBrushes members load in full, with no error.
    EXPECT_EQ(pq::Repository().loadBrushesToRepository({full}, &error), pq::kMaxBrushes);
    EXPECT_TRUE(error.isEmpty());

    // A side of the longest length loads, one pixel more does not.
    const int side = pq::kMaxBrushSide;
    const QSize sizes[] = {{side, 2}, {2, side}, {side + 1, 2}, {2, side + 1}};
    for (const QSize size : sizes) {
        const QString name = path(QStringLiteral("long.png"));
        WriteFile(name, PngBytes(Solid(size.width(), size.height(), Qt::red)));
        // The bool converts to the expected count: 1 while both sides are within kMaxBrushSide,
        // else 0.
        EXPECT_EQ(pq::Repository().loadBrushesToRepository({name}), size.width() <= side && size.height() <= side)
            << size.width() << " x " << size.height();
    }
}

TEST(BuiltInImages, BackgroundLoadingInstallsOnTheUiThread)
{
    // A bridge whose queued UI calls run only when this thread pumps it.
    platform::ManualUiBridge bridge;
    std::thread::id ranOn;
    bool done = false;
    pq::Repository().createInBackground(bridge, [&] {
        ranOn = std::this_thread::get_id();
        done = true;
    });
    // Pumps until the completion callback has run, giving up after the time limit.
    ASSERT_TRUE(bridge.pumpUntil([&] { return done; }, 60000));
    // The callback ran on the pumping test thread, the bridge's UI thread.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(pq::Repository().loaded());
    EXPECT_EQ(pq::Repository().defaultImage.size(), QSize(960, 1440));
}

TEST(BuiltInImages, ArchiveHoldsItsMembersStoredInOrder)
{
    const QByteArray bytes = platform::EmbeddedResource(QStringLiteral("PASTELLOQUIN_IMAGES"));
    ASSERT_FALSE(bytes.isEmpty());
    const platform::ZipArchive zip = platform::ZipArchive::openBytes(bytes);
    ASSERT_TRUE(zip.isOpen());
    const QStringList expected = {
        "WatercolorTextureBest.jpg", "OldWatercolorTexture.jpg", "PaperTexture.jpg", "OilPaintingTexture.jpg",
        "DefaultImage.jpg", "WatercolorTexture.jpg", "ClothTexture.jpg", "PencilTexture.jpg", "OldFilmTexture.jpg",
        "VCLwatercolortexture.jpg", "TL_Canvas.jpg", "TL_Paper.jpg", "TL_Impasto.jpg", "TL_watercolor.jpg",
        "TL_cardboard.jpg", "TL_fabric.jpg"};
    // The names must come in exactly this order.
    ASSERT_EQ(zip.names(), expected);
    for (const QString& name : expected) {
        const QByteArray member = zip.read(name);
        ASSERT_GT(member.size(), 100) << name.toStdString();
        // Each member begins with the JPEG start-of-image marker.
        EXPECT_TRUE(member.startsWith("\xFF\xD8")) << name.toStdString() << " is no JPEG";
        // Stored members appear verbatim in the archive.
        EXPECT_GE(bytes.indexOf(member), 0) << name.toStdString() << " is compressed";
    }
}

TEST(BuiltInImages, RepositoryPicturesHaveTheirSizes)
{
    const pq::ImageRepository& form = LoadedRepository();
    EXPECT_EQ(form.defaultImage.size(), QSize(960, 1440));
    EXPECT_EQ(form.watercolorTexture.size(), QSize(1024, 1024));
    EXPECT_EQ(form.pencilTexture.size(), QSize(512, 166));
    EXPECT_EQ(form.oldFilmTexture.size(), QSize(2904, 2064));
    EXPECT_EQ(form.vcLwatercolortexture.size(), QSize(1024, 768));
    EXPECT_EQ(form.defaultBrushes.size(), QSize(2048, 1536));
    EXPECT_EQ(form.pastelBrushes.size(), QSize(2048, 512));
    EXPECT_EQ(form.watercolorBrushes.size(), QSize(2048, 768));
    EXPECT_EQ(form.templateMatchingBrushes.size(), QSize(1250, 2000));
    EXPECT_EQ(form.paintBrushSim.size(), QSize(80, 80));
    EXPECT_EQ(form.paintBrushSim2.size(), QSize(54, 56));
    EXPECT_EQ(form.paintBrushSim3.size(), QSize(38, 39));
    // The active sheet is accepted either as the default sheet itself or as any sheet of the
    // default's size.
    EXPECT_TRUE(form.brushes.sameAs(form.defaultBrushes) || form.brushes.size() == QSize(2048, 1536));

    // Six 1024 x 1024 textures, named as the archive's TL_ members without that prefix.
    ASSERT_EQ(form.textureList.size(), 6u);
    const QStringList textures = {"Canvas", "Paper", "Impasto", "watercolor", "cardboard", "fabric"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(form.textureList[i].name, textures[int(i)]);
        EXPECT_EQ(form.textureList[i].image.size(), QSize(1024, 1024)) << textures[int(i)].toStdString();
    }
}

TEST(BuiltInImages, BrushSheetsKeepEveryCellThatHoldsABrush)
{
    const pq::ImageRepository& form = LoadedRepository();
    struct Sheet {
        const gfx::Image* image;
        int brushes;
        const char* name;
    };
    // Default holds 40 brushes in 6 rows of 8 = 48 cells, so 8 cells must be empty; pastel's 16
    // fill 2 rows and watercolour's 24 fill 3.
    for (const Sheet& s : {Sheet{&form.defaultBrushes, 40, "default"}, Sheet{&form.pastelBrushes, 16, "pastel"},
                           Sheet{&form.watercolorBrushes, 24, "watercolour"}}) {
        const int cells = (s.image->height() / 256) * 8;
        for (int i = 0; i < cells; ++i) {
            const QRect r = pq::BrushCellRect(i);
            if (i < s.brushes) {
                EXPECT_TRUE(CellKept(*s.image, i)) << s.name << " cell " << i;
                // Marks are turned by their own axis, so they must have one.
                EXPECT_GT(Elongation(*s.image, r, false), 1.8) << s.name << " cell " << i;
                // Soft, textured alpha rather than a flat cut-out.
                std::set<int> levels;
                // Alpha sampled every third pixel is bucketed into 16 levels; eight or more
                // distinct buckets show a graded mark.
                for (int y = r.top(); y <= r.bottom(); y += 3)
                    for (int x = r.left(); x <= r.right(); x += 3)
                        levels.insert(AlphaAt(*s.image, x, y) / 16);
                EXPECT_GE(levels.size(), 8u) << s.name << " cell " << i;
                // Nothing touches the cell's border, so neighbours never bleed.
                for (int k = 0; k < 256; ++k) {
                    EXPECT_EQ(AlphaAt(*s.image, r.left() + k, r.top()), 0);
                    EXPECT_EQ(AlphaAt(*s.image, r.left(), r.top() + k), 0);
                }
            } else {
                EXPECT_TRUE(CellEmpty(*s.image, r)) << s.name << " cell " << i;
            }
        }
    }
}

TEST(BuiltInImages, TemplateAtlasHoldsDarkMarksOnWhite)
{
    const gfx::Image& atlas = LoadedRepository().templateMatchingBrushes;
    ASSERT_EQ(atlas.size(), QSize(1250, 2000));
    EXPECT_TRUE(atlas.isOpaque());
    for (int i = 0; i < 40; ++i) {
        // 1250 x 2000 is 5 columns by 8 rows of 250-pixel cells, 40 in all, numbered row by row.
        const QRect r(250 * (i % 5), 250 * (i / 5), 250, 250);
        int darkest = 255;
        bool whiteRim = true;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int g = int((atlas.pixel(x, y) >> 8) & 255);
                darkest = std::min(darkest, g);
                // Every rim pixel must be opaque pure white.
                if ((x == r.left() || y == r.top() || x == r.right() || y == r.bottom()) && atlas.pixel(x, y) != 0xFFFFFFFFu)
                    whiteRim = false;
            }
        EXPECT_TRUE(whiteRim) << "cell " << i;
        // Only the last two cells, 38 and 39, are blank; the others hold a dark, elongated mark.
        if (i >= 38) {
            EXPECT_EQ(darkest, 255) << "cell " << i << " should be blank";
        } else {
            EXPECT_LT(darkest, 60) << "cell " << i;
            EXPECT_GT(Elongation(atlas, r, true), 1.8) << "cell " << i;
        }
    }
}

TEST(BuiltInImages, BrushTipsAreSoft)
{
    const pq::ImageRepository& form = LoadedRepository();
    for (const gfx::Image* tip : {&form.paintBrushSim, &form.paintBrushSim2, &form.paintBrushSim3}) {
        const int cx = tip->width() / 2, cy = tip->height() / 2;
        EXPECT_GT(AlphaAt(*tip, cx, cy), 150);
        EXPECT_EQ(AlphaAt(*tip, 0, 0), 0);
        int partial = 0;
        for (int y = 0; y < tip->height(); ++y)
            for (int x = 0; x < tip->width(); ++x)
                partial += AlphaAt(*tip, x, y) > 0 && AlphaAt(*tip, x, y) < 200;
        // More than a twentieth of the pixels are partly transparent: over 320 of the 80 x 80
        // tip's 6400.
        EXPECT_GT(partial, tip->width() * tip->height() / 20);
    }
}

TEST(BuiltInImages, FramesHaveOpaqueBordersAroundATransparentOpening)
{
    const pq::ImageRepository& form = LoadedRepository();
    const QSize sizes[9] = {{2225, 2196}, {2244, 2424}, {1122, 1212}, {816, 1456}, {2260, 3000},
                            {1100, 1100}, {1957, 2331}, {100, 100},   {2138, 2128}};
    // Nine frames, named "1" to "9", with the sizes listed in that order.
    ASSERT_EQ(form.frameList.size(), 9u);
    for (int n = 0; n < 9; ++n) {
        const pq::NamedImage& item = form.frameList[size_t(n)];
        EXPECT_EQ(item.name, QString::number(n + 1));
        const gfx::Image& f = item.image;
        ASSERT_EQ(f.size(), sizes[n]) << "frame " << n + 1;
        const int cx = f.width() / 2, cy = f.height() / 2;
        EXPECT_EQ(AlphaAt(f, cx, cy), 0) << "frame " << n + 1;
        // The opening as frame composition finds it: from the centre out to
        // the first pixel with alpha above 250; beyond it only frame.
        auto check = [&](int dx, int dy) {
            // Walks from the centre in direction (dx, dy) while alpha is at most 250; every pixel
            // passed must be exactly 0.
            int x = cx, y = cy;
            while (x >= 0 && y >= 0 && x < f.width() && y < f.height() && AlphaAt(f, x, y) <= 250) {
                EXPECT_EQ(AlphaAt(f, x, y), 0) << "frame " << n + 1 << " has a translucent opening edge";
                x += dx;
                y += dy;
            }
            // Counts the pixels from the stop to the picture's edge: x + 1 going left, width - x
            // going right, likewise up and down; a walk that ran off the picture leaves 0.
            const int border = dx ? (dx < 0 ? x + 1 : f.width() - x) : (dy < 0 ? y + 1 : f.height() - y);
            // Between max(4, shorter side / 25) and shorter side / 3: 4 to 33 pixels for the 100 x
            // 100 frame, 87 to 732 for the 2225 x 2196 one.
            EXPECT_GE(border, std::max(4, std::min(f.width(), f.height()) / 25)) << "frame " << n + 1;
            EXPECT_LE(border, std::min(f.width(), f.height()) / 3) << "frame " << n + 1;
            // From the stop out to the edge every pixel is frame, alpha above 250.
            for (; x >= 0 && y >= 0 && x < f.width() && y < f.height(); x += dx, y += dy)
                EXPECT_GT(AlphaAt(f, x, y), 250) << "frame " << n + 1;
        };
        check(-1, 0);
        check(1, 0);
        check(0, -1);
        check(0, 1);
        EXPECT_GT(AlphaAt(f, 0, 0), 250);
        EXPECT_GT(AlphaAt(f, f.width() - 1, f.height() - 1), 250);
    }
    // The selected frame is the list's second entry, named "2".
    EXPECT_TRUE(form.selectedFrame.sameAs(form.frameList[1].image));
}

TEST(BuiltInImages, TexturesTileAndSitNearMidGrey)
{
    const pq::ImageRepository& form = LoadedRepository();
    // The three stand-alone textures, then the six list textures.
    std::vector<const gfx::Image*> textures = {&form.watercolorTexture, &form.vcLwatercolortexture, &form.oldFilmTexture};
    for (const pq::NamedImage& item : form.textureList)
        textures.push_back(&item.image);
    for (size_t i = 0; i < textures.size(); ++i) {
        const gfx::Image* t = textures[i];
        auto lum = [&](int x, int y) {
            const gfx::Pixel p = t->pixel(x, y);
            // Luma with the 0.299, 0.587 and 0.114 weights.
            return 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
        };
        double sum = 0;
        for (int y = 0; y < t->height(); ++y)
            for (int x = 0; x < t->width(); ++x)
                sum += lum(x, y);
        const double mean = sum / (double(t->width()) * t->height());
        EXPECT_GT(mean, 95) << "texture " << i;
        EXPECT_LT(mean, 170) << "texture " << i;
        // The step across the wrap-around is an ordinary step: no larger
        // than the usual large steps inside (woven textures have regular
        // strong steps between threads), in both directions.
        const int w = t->width(), h = t->height();
        auto typicalLargeStep = [](std::vector<double> steps) {
            std::sort(steps.begin(), steps.end());
            // The 95th-percentile step of a sorted copy: with 1023 remaining row steps that is
            // index 1023 * 95 / 100 = 971.
            return steps[steps.size() * 95 / 100];
        };
        std::vector<double> rows(size_t(h), 0.0), cols(size_t(w), 0.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // rows[y] sums the steps between row y and the next; the last row's next is row 0,
                // so the last entry is the wrap-around seam, and cols likewise across.
                rows[size_t(y)] += std::abs(lum(x, y) - lum(x, (y + 1) % h));
                cols[size_t(x)] += std::abs(lum(x, y) - lum((x + 1) % w, y));
            }
        // The seams are taken out before the percentile, so they are not measured against
        // themselves.
        const double seamRow = rows.back(), seamCol = cols.back();
        rows.pop_back();
        cols.pop_back();
        // The seam may exceed the large inner steps by a quarter, plus 1 for nearly flat textures.
        EXPECT_LE(seamRow, typicalLargeStep(rows) * 1.25 + 1) << "texture " << i;
        EXPECT_LE(seamCol, typicalLargeStep(cols) * 1.25 + 1) << "texture " << i;
    }
}

TEST(BuiltInImages, PencilTextureRunsFromDarkToWhite)
{
    const gfx::Image& t = LoadedRepository().pencilTexture;
    // Mean green of columns x0 to x1 - 1; in 16 bands of 32 columns, the band at c must average (c
    // + 16) / 2 within 16, e.g. columns 480 to 511 about 248.
    auto columnMean = [&](int x0, int x1) {
        double s = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = x0; x < x1; ++x)
                s += (t.pixel(x, y) >> 8) & 255;
        return s / (double(t.height()) * (x1 - x0));
    };
    // Column c serves pixels of brightness about c / 2.
    for (int c = 0; c + 32 <= 512; c += 32)
        EXPECT_NEAR(columnMean(c, c + 32), (c + 16) / 2.0, 16.0) << "columns " << c;
}

class WatercolorSamples : public ::testing::Test {
protected:
    // The paper is replaced in each test and restored afterwards.
    void SetUp() override { saved = pq::Repository().vcLwatercolortexture; }
    void TearDown() override { pq::Repository().vcLwatercolortexture = saved; }
    static gfx::Image paper(int w, int h)
    {
        // Opaque, red (7x + 3y) mod 200, green and blue 9, so a value read back tells where it
        // came from.
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb((x * 7 + y * 3) % 200, 9, 9));
        return gfx::Image::adopt(std::move(img));
    }
    gfx::Image saved;
};

TEST_F(WatercolorSamples, SmallPaperFillsItsCornerAndLeaves128)
{
    pq::Repository().vcLwatercolortexture = paper(512, 512);
    const auto table = pq::LoadWatercolorTextureSamples();
    ASSERT_TRUE(table->loaded);
    int64_t sum = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            if (x < 512 && y < 512) {
                // Inside the paper's 512 x 512 corner the table holds the paper's red value at the
                // same place.
                ASSERT_EQ(table->at(x, y), (x * 7 + y * 3) % 200);
                sum += table->at(x, y);
            } else {
                // Outside the paper the table holds 128.
                ASSERT_EQ(table->at(x, y), 128);
            }
        }
    // The mean covers only the paper's own pixels, divided as integers; the 128 fill takes no
    // part.
    EXPECT_EQ(table->mean, int(sum / (512 * 512)));
}

TEST_F(WatercolorSamples, LargePaperFillsTheWholeTable)
{
    pq::Repository().vcLwatercolortexture = paper(2048, 1024);
    const auto table = pq::LoadWatercolorTextureSamples();
    ASSERT_TRUE(table->loaded);
    // The table's far corner (1023, 767) holds the paper's own pixel at that place.
    EXPECT_EQ(table->at(1023, 767), (1023 * 7 + 767 * 3) % 200);
    pq::Repository().vcLwatercolortexture = paper(1, 300);
    // A 1 x 300 paper gives a mean of 128.
    EXPECT_EQ(pq::LoadWatercolorTextureSamples()->mean, 128);
    pq::Repository().vcLwatercolortexture = gfx::Image();
    // With no paper the table is marked not loaded.
    EXPECT_FALSE(pq::LoadWatercolorTextureSamples()->loaded);
}

TEST_F(WatercolorSamples, ConcurrentRunsShareOneTable)
{
    pq::Repository().vcLwatercolortexture = paper(300, 200);
    std::vector<std::shared_ptr<const pq::WatercolorTextureSamples>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = pq::LoadWatercolorTextureSamples(); });
    for (auto& t : threads)
        t.join();
    // All eight threads hold the same table object.
    for (const auto& s : seen)
        EXPECT_EQ(s.get(), seen[0].get());
    // Asking again for the same paper neither refills nor replaces it.
    EXPECT_EQ(pq::LoadWatercolorTextureSamples().get(), seen[0].get());
}

} // namespace
