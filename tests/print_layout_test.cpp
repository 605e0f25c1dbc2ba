// Printing: the preview's page arithmetic, the printed page's layout, and
// the print routine on an image standing in for a printer.
#include "image_compare.h"
#include "workspace/print_layout.h"
#include "workspace/print_page.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using pq::PrintScaleMode;
using testimg::Premul;

// Tolerance for results that come from a single product or division, such as the low-dpi width;
// ExpectRect uses its own looser 1e-6.
constexpr double kEps = 1e-9;

// Compares coordinate by coordinate within 1e-6, so rounding in the layout arithmetic does not
// fail a test and a failure names the one coordinate that is off.
void ExpectRect(const QRectF& actual, double x, double y, double w, double h)
{
    EXPECT_NEAR(actual.x(), x, 1e-6);
    EXPECT_NEAR(actual.y(), y, 1e-6);
    EXPECT_NEAR(actual.width(), w, 1e-6);
    EXPECT_NEAR(actual.height(), h, 1e-6);
}

// ---- Preview ----

TEST(PrintPreview, A4PortraitAndLandscapeWithoutAPrinter)
{
    pq::PrintSettings settings;
    settings.marginMm = 0;
    // The page fits into 269 x 283 of the 309 x 323 box, so 20 pixels stay free on each side; A4
    // is 210 x 297 mm.
    const pq::PreviewLayout portrait = pq::LayoutPreview(QSizeF(309, 323), QSize(100, 100), {}, settings);
    // s = min(269 / 210, 283 / 297) = 283 / 297.
    const double s = 283.0 / 297.0;
    // Height limits: 283 / 297 is about 0.953 against 269 / 210 of about 1.281, so the page is 283
    // high, about 200.1 wide and centred across at x of about 54.4.
    ExpectRect(portrait.page, (309 - 210 * s) / 2, 20, 210 * s, 283);
    // Landscape turns the page to 297 x 210 mm, and now the width limits.
    settings.landscape = true;
    const pq::PreviewLayout landscape = pq::LayoutPreview(QSizeF(309, 323), QSize(100, 100), {}, settings);
    // 269 / 297 is about 0.906, below 283 / 210: the page is 269 wide, about 190.2 high, centred
    // down at y of about 66.4.
    const double t = 269.0 / 297.0;
    ExpectRect(landscape.page, 20, (323 - 210 * t) / 2, 269, 210 * t);
}

TEST(PrintPreview, MarginsAndTheThreeModes)
{
    pq::PrintSettings settings;
    settings.marginMm = 10;
    // Less the 20-pixel rim on each side, 250 x 337 leaves exactly 210 x 297.
    const QSizeF box(250, 337); // s = 1 pixel per millimetre
    const QSize image(400, 200);
    // The 400 x 200 image is twice as wide as high, so in best fit the 190-pixel printable width
    // limits it.
    pq::PreviewLayout fit = pq::LayoutPreview(box, image, {}, settings);
    ExpectRect(fit.page, 20, 20, 210, 297);
    // At one pixel per millimetre the 10 mm margin insets by 10 pixels a side: 210 - 20 = 190 and
    // 297 - 20 = 277.
    ExpectRect(fit.printable, 30, 30, 190, 277);
    // Best fit: 190 wide, 95 high, centred on the printable centre.
    ExpectRect(fit.image, 30, 30 + (277 - 95) / 2.0, 190, 95);

    settings.mode = PrintScaleMode::StretchToFill;
    // Stretch ignores the image's proportions and takes the printable rectangle exactly, so the
    // rects compare equal with no tolerance.
    EXPECT_EQ(pq::LayoutPreview(box, image, {}, settings).image, fit.printable);

    settings.mode = PrintScaleMode::OriginalSize;
    settings.imageDpi = 254; // 0.1 mm per pixel
    const pq::PreviewLayout original = pq::LayoutPreview(box, image, {}, settings);
    // 400 x 200 pixels at 0.1 mm is 40 x 20 mm, centred on (125, 168.5), the centre of the page
    // and, with equal margins, of the printable area.
    ExpectRect(original.image, 125 - 20, 168.5 - 10, 40, 20);

    settings.imageDpi = 0.5; // below 1: 96 dpi
    const pq::PreviewLayout low = pq::LayoutPreview(box, image, {}, settings);
    // At 96 dpi the 400 pixels are 400 x 25.4 / 96, about 105.8 mm, which is the preview width at
    // one pixel per millimetre.
    EXPECT_NEAR(low.image.width(), 400 * 25.4 / 96, kEps);

    settings.marginMm = -5; // counts as 0
    // With the margin taken as 0, the printable area is the whole page of the best-fit run.
    EXPECT_EQ(pq::LayoutPreview(box, image, {}, settings).printable, fit.page);
}

TEST(PrintPreview, PrinterPageAndLowResolutionFallback)
{
    // 2550 / 300 = 8.5 in and 3300 / 300 = 11 in; times 25.4 that is 215.9 x 279.4 mm.
    pq::PrinterMetrics letter{QSize(2550, 3300), 300, 300}; // 8.5 x 11 in
    EXPECT_NEAR(pq::PreviewPageMm(letter, false).width(), 215.9, 1e-9);
    EXPECT_NEAR(pq::PreviewPageMm(letter, false).height(), 279.4, 1e-9);
    // At 10 dpi these 80 x 110 pixels would be 8 x 11 in, but the printer's own page is not used
    // below 11 dpi.
    pq::PrinterMetrics coarse{QSize(80, 110), 10, 10};
    EXPECT_EQ(pq::PreviewPageMm(coarse, false), QSizeF(210, 297)) << "below 11 dpi: A4";
    // The landscape flag turns the A4 fallback to 297 x 210.
    EXPECT_EQ(pq::PreviewPageMm(coarse, true), QSizeF(297, 210));
    // A box half a pixel wide cannot hold the 20-pixel rims, and the layout returns a null page
    // rather than a negative size.
    EXPECT_TRUE(pq::LayoutPreview(QSizeF(0.5, 100), QSize(10, 10), {}, {}).page.isNull());
}

TEST(PrintPreview, EachBoundHoldsOnBothSides)
{
    // An image resolution below 1 counts as 96; 1 itself is kept.
    const struct {
        double given, used;
    } kDpi[] = {{0.0, 96}, {0.999, 96}, {1.0, 1.0}, {1.5, 1.5}, {-3, 96}};
    // The used value is either the given one or the constant 96, so exact equality holds.
    for (const auto& row : kDpi)
        EXPECT_EQ(pq::EffectiveImageDpi(row.given), row.used) << row.given;
    // A margin below 0 counts as 0; the least positive one is kept.
    const struct {
        double given, used;
    } kMargin[] = {{-0.001, 0}, {0.0, 0}, {0.001, 0.001}, {-1e300, 0}};
    for (const auto& row : kMargin)
        EXPECT_EQ(pq::EffectiveMargin(row.given), row.used) << row.given;
    // A printer of at least 11 dpi both ways gives its own page; 10.99 in
    // either direction falls back to A4.
    const struct {
        double dpiX, dpiY;
        bool printerPage;
    } kPrinter[] = {{11, 11, true}, {10.99, 11, false}, {11, 10.99, false}, {10.99, 10.99, false}};
    for (const auto& row : kPrinter) {
        // 1100 x 2200 pixels at 11 dpi is 100 x 200 in, so the printer page is 2540 x 5080 mm.
        const QSizeF page = pq::PreviewPageMm({QSize(1100, 2200), row.dpiX, row.dpiY}, false);
        if (row.printerPage)
            EXPECT_EQ(page, QSizeF(100 * 25.4, 200 * 25.4)) << row.dpiX << " x " << row.dpiY;
        else
            EXPECT_EQ(page, QSizeF(210, 297)) << row.dpiX << " x " << row.dpiY;
    }
}

// ---- Page ----

TEST(PrintPage, BestFitOfALandscapeImageOnAPortraitPage)
{
    // An A4 sheet at 300 dpi is 2480 x 3508 pixels.
    pq::PrinterMetrics a4{QSize(2480, 3508), 300, 300};
    pq::PrintSettings settings; // best fit, 10 mm
    const pq::PageLayout layout = pq::LayoutPage(a4, QSize(3000, 2000), settings);
    // 10 mm at 300 dpi: 300 / 25.4 x 10, about 118.1 pixels on each side.
    const double margin = 300 / 25.4 * 10;
    ExpectRect(layout.printable, margin, margin, 2480 - 2 * margin, 3508 - 2 * margin);
    // The 3000 x 2000 image (ratio 1.5) meets a printable area of about 2243.8 x 3271.8, so its
    // width limits it and it is about 1495.9 high.
    EXPECT_NEAR(layout.image.width(), layout.printable.width(), 1e-6) << "fills the printable width";
    EXPECT_NEAR(layout.image.height() / layout.image.width(), 2000.0 / 3000.0, 1e-9);
    EXPECT_NEAR(layout.image.center().y(), layout.printable.center().y(), 1.0) << "centred vertically";
}

TEST(PrintPage, OriginalSizeAndNoDivisionByZero)
{
    pq::PrinterMetrics page{QSize(1000, 1000), 300, 300};
    pq::PrintSettings settings;
    settings.mode = PrintScaleMode::OriginalSize;
    // The default settings map each of the 200 x 100 image pixels to one pixel of this 300 dpi
    // page, centred: (1000 - 200) / 2 = 400, (1000 - 100) / 2 = 450.
    ExpectRect(pq::LayoutPage(page, QSize(200, 100), settings).image, 400, 450, 200, 100);
    settings.imageDpi = 150;
    // At 150 dpi each image pixel spans 300 / 150 = 2 page pixels: 400 x 200 at (300, 400).
    ExpectRect(pq::LayoutPage(page, QSize(200, 100), settings).image, 300, 400, 400, 200);
    // With 0 dpi the 10 mm default margin, scaled by the resolution, becomes 0 pixels, so the
    // printable area is the whole page and no size becomes infinite.
    const pq::PageLayout zero = pq::LayoutPage({QSize(1000, 1000), 0, 0}, QSize(200, 100), settings);
    EXPECT_TRUE(std::isfinite(zero.image.width()));
    ExpectRect(zero.printable, 0, 0, 1000, 1000);
    settings.marginMm = -3;
    EXPECT_EQ(pq::LayoutPage(page, QSize(10, 10), settings).printable, QRectF(0, 0, 1000, 1000));
}

TEST(PrintPage, EachMarginComesFromItsOwnResolution)
{
    // 600 x 300 dpi, 25.4 mm: one inch is 600 pixels across and 300 down.
    pq::PrintSettings settings;
    settings.marginMm = 25.4;
    const pq::PageLayout layout = pq::LayoutPage({QSize(4800, 3300), 600, 300}, QSize(100, 100), settings);
    ExpectRect(layout.printable, 600, 300, 3600, 2700);
    // Swapping the resolutions swaps the insets: left and right follow dpiX, top and bottom dpiY.
    const pq::PageLayout tall = pq::LayoutPage({QSize(2400, 6600), 300, 600}, QSize(100, 100), settings);
    ExpectRect(tall.printable, 300, 600, 1800, 5400);
}

// ---- Printing on an image ----

QImage PageImage(int w, int h, int dpi)
{
    // Starts transparent, so a pixel the print routine never touched can be told from one painted
    // white.
    QImage page(w, h, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    // QImage keeps resolution as whole dots per metre: 300 dpi / 0.0254, about 11811.02, becomes
    // 11811, and 30 dpi becomes 1181.
    const int dpm = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    return page;
}

TEST(PrintOnImage, TransparentPartsPrintWhiteAndStretchCoversThePage)
{
    // Stretch with no margin scales the 6 x 8 image tenfold onto the 60 x 80 page, so image column
    // x covers page columns 10x to 10x + 9.
    QImage page = PageImage(60, 80, 30);
    const gfx::Image image = testimg::MakeImage(6, 8, [](int x, int) {
        return x < 3 ? Premul(0, 0, 0, 0) : Premul(200, 0, 0);
    });
    pq::PrintSettings settings;
    settings.mode = PrintScaleMode::StretchToFill;
    settings.marginMm = 0;
    // An empty string means the page printed; any text is the reason it did not.
    ASSERT_TRUE(pq::PrintImagePage(page, image, settings).isEmpty());
    // Page column 5 comes from image column 0, in the transparent left half.
    EXPECT_EQ(page.pixel(5, 40), qRgb(255, 255, 255)) << "transparent prints white";
    EXPECT_EQ(page.pixel(55, 40), qRgb(200, 0, 0));
    EXPECT_EQ(qAlpha(page.pixel(0, 0)), 255) << "the whole page is covered";
}

TEST(PrintOnImage, OriginalSizeAt300DpiIsOneToOneAndNotClippedToMargins)
{
    // At 300 dpi on both, the 90 x 90 image lands one to one, with (100 - 90) / 2 = 5 pixels free
    // on each side.
    QImage page = PageImage(100, 100, 300);
    const gfx::Image image = testimg::MakeNoise(90, 90, 3);
    pq::PrintSettings settings;
    settings.mode = PrintScaleMode::OriginalSize;
    settings.imageDpi = 300;
    settings.marginMm = 8; // 94 pixels: the image reaches past them
    ASSERT_TRUE(pq::PrintImagePage(page, image, settings).isEmpty());
    // Image point p is expected at page point p + (5, 5); rgb() sets alpha to 255, so each sampled
    // page pixel must also be opaque.
    for (const QPoint p : {QPoint(0, 0), QPoint(45, 45), QPoint(89, 89), QPoint(3, 80)})
        EXPECT_EQ(page.pixel(p.x() + 5, p.y() + 5), QColor::fromRgba(image.pixel(p.x(), p.y())).rgb())
            << p.x() << "," << p.y();
    // (2, 2) lies in the 5-pixel gap around the image and keeps the transparency PageImage filled
    // in.
    EXPECT_EQ(qAlpha(page.pixel(2, 2)), 0) << "outside the image nothing is drawn";
}

TEST(PrintOnImage, FailuresAreReported)
{
    QImage null;
    EXPECT_FALSE(pq::PrintImagePage(null, testimg::MakeSolid(2, 2, Premul(1, 2, 3)), {}).isEmpty());
    QImage page = PageImage(10, 10, 30);
    // An empty source image on a valid page is also reported.
    EXPECT_FALSE(pq::PrintImagePage(page, {}, {}).isEmpty());
}

// The preview lays the image out on the page the PDF file prints: A4 either
// way round, in the same pixels at the same resolution.
TEST(PrintToPdf, ThePreviewsPageIsThePrintedPage)
{
    // Each orientation writes to an in-memory buffer, so no file is made.
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QPdfWriter writer(&buffer);
        // A4 in PostScript points of 1/72 in is 595 x 842, turned for landscape.
        ASSERT_TRUE(pq::SetUpPdfPage(writer, landscape));
        EXPECT_EQ(writer.pageLayout().fullRectPoints().size(), landscape ? QSize(842, 595) : QSize(595, 842));
        // What the writer paints at against what the preview assumes for a PDF page: pixels and
        // both resolutions must match exactly.
        const pq::PrinterMetrics printed = pq::MetricsOf(writer);
        const pq::PrinterMetrics previewed = pq::PdfPageMetrics(landscape);
        EXPECT_EQ(printed.pagePixels, previewed.pagePixels);
        EXPECT_EQ(printed.dpiX, previewed.dpiX);
        EXPECT_EQ(printed.dpiY, previewed.dpiY);
    }
}

TEST(PrintToPdf, NamesUpToTheFoldersLimitPrintAndOthersSayWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const gfx::Image image = testimg::MakeSolid(40, 30, Premul(200, 40, 10));
    // Gives a name exactly that many characters long: 250 gives 246 letters p followed by ".pdf".
    const auto named = [&dir](int bytes) { return dir.filePath(QString(bytes - 4, QLatin1Char('p')) + ".pdf"); };
    const auto files = [&dir] { return QDir(dir.path()).entryList(QDir::Files); };
    // Names of 250, 251 and 255 characters must print; 256 must fail below.
    for (const int bytes : {250, 251, 255}) {
        const QString pdf = named(bytes);
        ASSERT_EQ(pq::PrintImageToPdf(image, {}, pdf), QString()) << bytes;
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << bytes;
        EXPECT_TRUE(file.read(5) == "%PDF-") << bytes;
        // Only the PDF itself may remain in the folder, and it is removed so the next name starts
        // from an empty folder.
        EXPECT_EQ(files(), QStringList{QFileInfo(pdf).fileName()}) << "nothing else left";
        file.remove();
    }
    const QString tooLong = named(256);
    // The reason reads "cannot write '<path>': " followed by the system message for the error
    // number, decoded as local 8-bit text.
    EXPECT_EQ(pq::PrintImageToPdf(image, {}, tooLong),
              QStringLiteral("cannot write '%1': %2").arg(tooLong, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
    EXPECT_EQ(pq::PrintImageToPdf(image, {}, nowhere),
              QStringLiteral("cannot write '%1': %2").arg(nowhere, QString::fromLocal8Bit(std::strerror(ENOENT))));
    // Neither failure leaves a file behind.
    EXPECT_TRUE(files().isEmpty());
}

} // namespace
