// The LUT selector's preview: its thumbnail, the parse cache keyed by the
// table's text, and previews that arrive after their panel is gone.
#include "cube_test_tables.h"
#include "event_loop.h"
#include "image_compare.h"
#include "stored_zip.h"

#include "engine/lut/lut_choice.h"
#include "panels/lut_selector.h"
#include "panels/lut_preview.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using testimg::MakeNoise;
using testimg::MakeSolid;
using testimg::Premul;

namespace {

// A table that maps every colour to one colour.
QByteArray ConstantCube(double r, double g, double b)
{
    // Size 2 gives the smallest 2×2×2 grid, and the lambda ignores its indices, so all eight
    // entries hold the one colour.
    return cubetest::CubeText(2, [=](int, int, int) { return cubetest::Entry{r, g, b}; });
}

TEST(LUTPreview, TheThumbnailFitsFiveHundredForty)
{
    // A 4000×3000 photo is scaled by 540/4000 = 0.135 on its longer side, so 3000 becomes 405. A
    // 300×200 photo already fits and comes back unchanged, not enlarged.
    EXPECT_EQ(pq::MakeLUTThumbnail(MakeSolid(4000, 3000, Premul(1, 2, 3))).size(), QSize(540, 405));
    const gfx::Image small = MakeSolid(300, 200, Premul(1, 2, 3));
    EXPECT_TRUE(pq::MakeLUTThumbnail(small).sameAs(small));
}

TEST(LUTPreview, TheCacheIsKeyedByTheTextAndParsesOnce)
{
    pq::LUTParseCache cache;
    const QByteArray red = ConstantCube(1, 0, 0);
    // The result is a shared handle, so equality below means the cache handed back the very same
    // parsed table.
    const auto first = cache.parse(red);
    ASSERT_TRUE(first->valid());
    // A separate copy of the same bytes still hits, because the key is the text itself rather than
    // the array object. The parse count therefore stays at 1.
    EXPECT_EQ(cache.parse(QByteArray(red)), first);
    EXPECT_EQ(cache.parses(), 1);
    // Another text is another table, whatever its name.
    EXPECT_NE(cache.parse(ConstantCube(0, 1, 0)), first);
    EXPECT_EQ(cache.parses(), 2);
    // A 1D table is not accepted as valid, yet the result can still be dereferenced and asked for
    // valid().
    EXPECT_FALSE(cache.parse(QByteArray("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"))->valid());
}

TEST(LUTPreview, TheListIsTheBuiltInsThenTheImportsOnce)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("same names.zip"));
    QFile zip(zipPath);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    // Named like a built-in: the import keeps its own table.
    zip.write(testzip::StoredZip({{QStringLiteral("Preview Blues Twin.cube"), ConstantCube(0, 0, 1)}}));
    zip.close();

    pq::LUTSelector chooser;
    chooser.setSourcePhoto(MakeNoise(64, 48, 3));
    chooser.initialize(QString(), QByteArray(), QString());
    const QStringList builtIns = pq::EmbeddedLUTNames();
    ASSERT_EQ(builtIns.size(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(chooser.lutList->item(i)->text(), builtIns[i]);
    // Replacing the file dialog hook makes the "open" return the archive path without showing any
    // window.
    chooser.getOpenFileNames = [&](const QString&, const QString&) { return QStringList{zipPath}; };
    chooser.loadFromDisk();
    // The import runs asynchronously, so events are pumped until loading ends, with a 10000 limit.
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !chooser.isLoading(); }, 10000));
    const int count = chooser.lutList->count();
    // Once loaded, the imported item becomes the current row.
    EXPECT_EQ(chooser.lutList->currentItem()->text(), QStringLiteral("Preview Blues Twin"));
    chooser.loadFromDisk();
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !chooser.isLoading(); }, 10000));
    // Importing the same archive a second time must leave the row count as it was.
    EXPECT_EQ(chooser.lutList->count(), count) << "re-importing adds nothing";

    // The preview shows the imported table: every pixel blue.
    chooser.updatePreview();
    // The mapping comes back through the event loop, so events are pumped until a non-null preview
    // arrives.
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !chooser.preview->preview().isNull(); }, 10000));
    // Every input maps to blue, so any pixel of the noise photo must come out blue.
    EXPECT_EQ(chooser.preview->preview().pixel(10, 10), Premul(0, 0, 255));
}

TEST(LUTPreview, AnInvalidTableShowsThePlaceholder)
{
    pq::LUTSelector chooser;
    chooser.setSourcePhoto(MakeNoise(64, 48, 3));
    // The header declares a size-2 cube, which needs eight entries, but only one line follows, so
    // the parse fails.
    chooser.initialize(QStringLiteral("Broken"), QByteArray("LUT_3D_SIZE 2\n0 0 0\n"), QString());
    chooser.updatePreview();
    // The check runs straight after the request, with no events processed in between.
    EXPECT_TRUE(chooser.preview->preview().isNull());
}

TEST(LUTPreview, APreviewPublishedAfterCloseIsDropped)
{
    auto chooser = std::make_unique<pq::LUTSelector>();
    chooser->setSourcePhoto(MakeNoise(540, 400, 3));
    chooser->initialize(QStringLiteral("Red"), ConstantCube(1, 0, 0), QString());
    chooser->updatePreview();
    // The chooser is destroyed while its preview is still pending.
    chooser.reset();
    // Serving the queued publish must not touch the freed chooser.
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Reaching this line without a crash is the whole assertion.
    SUCCEED();
}

TEST(LUTPreview, AnOutdatedPreviewIsDropped)
{
    pq::LUTSelector chooser;
    chooser.setSourcePhoto(MakeNoise(64, 48, 3));
    chooser.initialize(QStringLiteral("Red"), ConstantCube(1, 0, 0), QString());
    chooser.updatePreview();
    // The second request, for green, supersedes the red one, but both were started.
    chooser.selectedLUTData = ConstantCube(0, 1, 0);
    chooser.updatePreview();
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !chooser.preview->preview().isNull(); }, 10000));
    // Pumping continues after the first non-null preview, so a late red result would have the
    // chance to overwrite the green one.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(chooser.preview->preview().pixel(5, 5), Premul(0, 255, 0));
}

TEST(LUTPreview, AFileOfTheSizeCapIsReadOneByteMoreIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.cube"));
    // A file exactly at the cap is read in full, while one byte more yields an empty result.
    for (const qint64 size : {pq::kMaxLUTTextBytes, pq::kMaxLUTTextBytes + 1}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize fills the file with zero bytes up to the size. Opening it WriteOnly on the second
        // pass truncates the first file.
        ASSERT_TRUE(file.resize(size));
        file.close();
        EXPECT_EQ(pq::ReadLUTFileBytes(path).size(), size <= pq::kMaxLUTTextBytes ? size : 0) << size;
    }
}

} // namespace
