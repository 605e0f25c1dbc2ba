// The LUT selector as an overlay panel: how it ends, its preview drawn
// with the cubic, and archives read off the UI thread.
#include "cube_test_tables.h"
#include "event_loop.h"
#include "image_compare.h"
#include "stored_zip.h"

#include "engine/lut/lut_choice.h"
#include "gfx/resample.h"
#include "panels/lut_preview.h"
#include "panels/lut_selector.h"
#include "panels/overlay_host.h"
#include "ui/widgets/panel_close_button.h"
#include "ui/interface_scale.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using testimg::Premul;

namespace {

QByteArray ConstantCube(double r, double g, double b)
{
    return cubetest::CubeText(2, [=](int, int, int) { return cubetest::Entry{r, g, b}; });
}

// Only a press is sent, with no release, and it goes straight to the target whatever has focus.
void Press(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Four of the ten ways out apply the table: Select, Enter on the list, Enter on the panel, and
// Enter on Select. Every way out must close the panel exactly once.
TEST(LUTSelector, EveryWayOutEndsThePanelOnce)
{
    struct Case {
        const char* what;
        std::function<void(pq::LUTSelector&)> act;
        bool applies;
    };
    const Case cases[] = {
        {"Select", [](pq::LUTSelector& s) { s.selectButton->click(); }, true},
        {"Enter on the list", [](pq::LUTSelector& s) { Press(s.lutList, Qt::Key_Return); }, true},
        {"Enter on the panel", [](pq::LUTSelector& s) { Press(&s, Qt::Key_Enter); }, true},
        {"Cancel", [](pq::LUTSelector& s) { s.cancelButton->click(); }, false},
        {"the close button", [](pq::LUTSelector& s) { s.closeButton->click(); }, false},
        {"Esc on the list", [](pq::LUTSelector& s) { Press(s.lutList, Qt::Key_Escape); }, false},
        {"Esc on Select", [](pq::LUTSelector& s) { Press(s.selectButton, Qt::Key_Escape); }, false},
        // Enter on a focused button presses that button.
        {"Enter on Select", [](pq::LUTSelector& s) { Press(s.selectButton, Qt::Key_Return); }, true},
        {"Enter on Cancel", [](pq::LUTSelector& s) { Press(s.cancelButton, Qt::Key_Return); }, false},
        {"Enter on the close button", [](pq::LUTSelector& s) { Press(s.closeButton, Qt::Key_Enter); }, false},
    };
    for (const Case& c : cases) {
        // A fresh selector for each case means both spies start counting from zero.
        pq::LUTSelector selector;
        // Only a built-in name is given, with empty data. The bytes sent with lutApplied must
        // still equal the embedded table, so the selector fills them in itself.
        selector.initialize(QStringLiteral("Golden hour"), QByteArray(), QString());
        QSignalSpy applied(&selector, &pq::LUTSelector::lutApplied);
        QSignalSpy closing(&selector, &pq::LUTSelector::closeRequested);
        c.act(selector);
        ASSERT_EQ(closing.count(), 1) << c.what;
        ASSERT_EQ(applied.count(), c.applies ? 1 : 0) << c.what;
        if (c.applies) {
            EXPECT_EQ(applied[0][0].toString(), QStringLiteral("Golden hour")) << c.what;
            EXPECT_EQ(applied[0][1].toByteArray(), pq::ReadEmbeddedLUT(QStringLiteral("Golden hour"))) << c.what;
        }
        // The host frees the panel later: whatever comes meanwhile is
        // not a second answer.
        selector.selectButton->click();
        selector.cancel();
        Press(selector.lutList, Qt::Key_Return);
        EXPECT_EQ(closing.count(), 1) << c.what;
        EXPECT_EQ(applied.count(), c.applies ? 1 : 0) << c.what;
    }
}

TEST(LUTSelector, TheCurrentTablesPreviewComesWithoutAChoice)
{
    pq::LUTSelector selector;
    selector.setSourcePhoto(testimg::MakeNoise(64, 48, 3));
    // Initializing with data starts the preview at once, with no updatePreview call and no choice
    // made.
    selector.initialize(QStringLiteral("Red"), ConstantCube(1, 0, 0), QString());
    EXPECT_TRUE(selector.previewPending());
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !selector.previewPending(); }, 10000));
    ASSERT_FALSE(selector.preview->preview().isNull());
    // The constant red table turns the noise photo red at any pixel.
    EXPECT_EQ(selector.preview->preview().pixel(7, 9), Premul(255, 0, 0));
    EXPECT_EQ(selector.currentLUTLabel->text(), QStringLiteral("Red"));
}

// Two previews in a row: both are mapped, only the latest is shown, and
// once both have come back nothing is pending.
TEST(LUTSelector, ASupersededPreviewIsDroppedAndNothingStaysPending)
{
    pq::LUTSelector selector;
    selector.setSourcePhoto(testimg::MakeNoise(64, 48, 3));
    selector.initialize(QStringLiteral("Red"), ConstantCube(1, 0, 0), QString());
    QSignalSpy shown(&selector, &pq::LUTSelector::previewShown);
    selector.updatePreview();
    selector.selectedLUTData = ConstantCube(0, 0, 1);
    selector.updatePreview();
    EXPECT_EQ(selector.previewGeneration(), 2);
    EXPECT_TRUE(selector.previewPending());
    // Both mappings come back; the superseded one must be counted too.
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !selector.previewPending(); }, 10000))
        << "the superseded preview is counted down too";
    // Both mappings finish, but only the latest request reaches previewShown. The earlier one is
    // discarded, and it still counts toward clearing previewPending.
    EXPECT_EQ(shown.count(), 1) << "the first preview is not shown";
    EXPECT_EQ(selector.preview->preview().pixel(7, 9), Premul(0, 0, 255));
}

// A table picked from disk in an earlier panel matches no item: the first
// item is highlighted while the file stays the choice, a click on that
// item changes nothing until another was chosen, and the file is not listed.
TEST(LUTSelector, ADiskTableStaysTheChoiceOverTheHighlightedFirstItem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Warm.cube"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ConstantCube(1, 0, 0));
    file.close();

    pq::LUTSelector selector;
    selector.setSourcePhoto(testimg::MakeNoise(64, 48, 3));
    // The data passed is empty but a path is given, and the table is read from that file (checked
    // below).
    selector.initialize(QStringLiteral("Warm"), QByteArray(), path);
    // The list holds the 18 built-ins plus this process's imports, and the disk file is not added
    // to it. ImportedLUTNames is shared across the run, so earlier tests' imports count too.
    EXPECT_EQ(selector.lutList->count(), 18 + pq::ImportedLUTNames().size());
    for (int i = 0; i < selector.lutList->count(); ++i)
        ASSERT_NE(selector.lutList->item(i)->text(), QStringLiteral("Warm"));
    // Row 0 is highlighted even though it is not the choice.
    ASSERT_EQ(selector.lutList->currentRow(), 0);
    EXPECT_EQ(selector.currentLUTLabel->text(), QStringLiteral("Warm"));
    EXPECT_EQ(selector.selectedFilePath, path);
    EXPECT_EQ(selector.selectedLUTData, ConstantCube(1, 0, 0)) << "read from the file";
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !selector.previewPending(); }, 10000));
    EXPECT_EQ(selector.preview->preview().pixel(3, 3), Premul(255, 0, 0));

    const QString first = selector.lutList->item(0)->text();
    // Choosing the row that is already highlighted changes nothing: label and path stay, and no
    // preview starts.
    selector.chooseItem(selector.lutList->item(0));
    EXPECT_EQ(selector.currentLUTLabel->text(), QStringLiteral("Warm"));
    EXPECT_EQ(selector.selectedFilePath, path);
    EXPECT_FALSE(selector.previewPending());

    // Moving to row 3 and back makes row 0 a real change. It then becomes the choice, the path is
    // cleared, and the data becomes the embedded table.
    selector.lutList->setCurrentRow(3);
    selector.lutList->setCurrentRow(0);
    EXPECT_EQ(selector.currentLUTLabel->text(), first);
    EXPECT_TRUE(selector.selectedFilePath.isEmpty());
    EXPECT_EQ(selector.selectedLUTData, pq::ReadEmbeddedLUT(first));
}

TEST(LUTSelector, ARightPressShowsTheUntouchedThumbnail)
{
    pq::LUTPreview preview;
    preview.resize(100, 100);
    preview.setThumbnail(testimg::MakeSolid(10, 10, Premul(0, 0, 255)));
    preview.setPreview(testimg::MakeSolid(10, 10, Premul(255, 0, 0)));
    // The alpha byte is masked off so only RGB is compared.
    const auto centre = [&] { return preview.grab().toImage().pixel(50, 50) & 0xFFFFFFu; };
    EXPECT_EQ(centre(), 0xFF0000u);
    // While the right button is held, the untouched thumbnail (blue) replaces the mapped preview
    // (red). Releasing it restores the preview.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&preview, &press);
    EXPECT_EQ(centre(), 0x0000FFu);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&preview, &release);
    EXPECT_EQ(centre(), 0xFF0000u);
}

TEST(LUTPreviewBox, PicturesAreFittedRoundedAndCentred)
{
    struct Case {
        QSize image, box;
        QRect expected;
    };
    // Wide: the scale is min(564/200, 510/100) = 2.82, giving 564×282 at y = (510−282)/2 = 114.
    // Tall: the scale is min(5.64, 2.55) = 2.55, giving 255×510 at x = 309/2, rounded down to 154.
    // For 1000×1 the 0.1-pixel height is raised to 1 at y = 49. An empty image or box gives a null
    // rect.
    const Case cases[] = {
        {{200, 100}, {564, 510}, {0, 114, 564, 282}},  // wide: bars above and below
        {{100, 200}, {564, 510}, {154, 0, 255, 510}},  // tall: bars beside
        {{10, 10}, {100, 100}, {0, 0, 100, 100}},      // small ones are enlarged
        {{1000, 1}, {100, 100}, {0, 49, 100, 1}},      // never thinner than 1 pixel
        {{0, 10}, {100, 100}, {}},
        {{10, 10}, {0, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pq::FitPreviewRect(c.image, c.box), c.expected) << c.image.width() << "x" << c.image.height();
}

TEST(LUTPreviewBox, ThePictureIsDrawnWithTheMitchellCubic)
{
    // Dark and light columns enlarged: a bilinear ramp and the cubic differ
    // by several levels between the centres.
    const gfx::Image picture = testimg::MakeImage(4, 2, [](int x, int) {
        // The columns alternate between levels 10 and 250.
        return x % 2 ? Premul(250, 250, 250) : Premul(10, 10, 10);
    });
    pq::LUTPreview preview;
    preview.resize(240, 200);
    preview.setPreview(picture);
    const QImage drawn = preview.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scale is min(240/4, 200/2) = 60, giving 240×120 centred at y = 40.
    ASSERT_EQ(pq::FitPreviewRect(picture.size(), preview.size()), QRect(0, 40, 240, 120));
    const gfx::Image expected = gfx::Resize(picture, 240, 120, gfx::Sampling::Mitchell);
    // Widget row 100 is 60 rows into the picture, so it is compared exactly with row 60 of the
    // reference resize.
    for (int x = 0; x < 240; ++x)
        ASSERT_EQ(drawn.pixel(x, 100), expected.pixel(x, 60)) << x;
}

TEST(LUTPreviewBox, WithoutAPictureTheBoxIsSlate)
{
    pq::LUTPreview preview;
    preview.resize(120, 80);
    // The centre pixel of an empty box must be this fixed opaque colour.
    EXPECT_EQ(preview.grab().toImage().pixel(60, 40), 0xFF263045u);
}

TEST(LUTSelector, LaidOutAtTheInterfaceScaleItStaysCentred)
{
    for (const double scale : {0.5, 1.5}) {
        pq::OverlayHost host;
        host.resize(1600, 1100);
        // As the window's zoom does it: scaled once the host holds it.
        auto* selector = new pq::LUTSelector(&host);
        pq::ScaleWidgetTree(selector, scale);
        host.addCentred(selector);
        // The designed size is 990×690 times the scale, for example 1485×1035 at 1.5.
        EXPECT_EQ(selector->size(), QSize(990, 690) * scale) << scale;
        EXPECT_EQ(selector->geometry().center(), host.rect().center()) << scale;
    }
}

TEST(LUTSelector, ArchivesAreReadOffTheUiThread)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("looks.zip"));
    QFile zip(zipPath);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(testzip::StoredZip({{QStringLiteral("Chooser Async Look.cube"), cubetest::IdentityCube(2)}}));
    zip.close();

    pq::LUTSelector chooser;
    chooser.initialize(QString(), QByteArray(), QString());
    chooser.getOpenFileNames = [&](const QString&, const QString&) { return QStringList{zipPath}; };
    // loadFromDisk returns immediately: loading is true and the button stays disabled until the
    // worker's result arrives.
    chooser.loadFromDisk();
    // The archive is read on a worker: the button waits, the item comes later.
    EXPECT_TRUE(chooser.isLoading());
    EXPECT_FALSE(chooser.loadFromDiskButton->isEnabled());
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !chooser.isLoading(); }, 10000));
    EXPECT_TRUE(chooser.loadFromDiskButton->isEnabled());
    ASSERT_NE(chooser.lutList->currentItem(), nullptr);
    // The imported item becomes the current row once loading ends.
    EXPECT_EQ(chooser.lutList->currentItem()->text(), QStringLiteral("Chooser Async Look"));

    // It joins the run's imported tables.
    EXPECT_TRUE(pq::ImportedLUTNames().contains(QStringLiteral("Chooser Async Look")));
}

} // namespace
