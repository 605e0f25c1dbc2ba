// The picture on screen when the program must end: saved beside its photo,
// never over a file, else in the pictures folder, and the last line says
// where or why not.
#include "app/picture_rescue.h"
#include "gfx/codec.h"
#include "image_compare.h"
#include "workspace/document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PictureRescue, GoesBesideItsPhotoUnderANameNotTaken)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("holiday.jpg"));
    EXPECT_EQ(pq::RescuePath(photo, QStringLiteral("/elsewhere")), dir.filePath(QStringLiteral("holiday_recovered.png")));
    QFile(dir.filePath(QStringLiteral("holiday_recovered.png"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(pq::RescuePath(photo, QString()), dir.filePath(QStringLiteral("holiday_recovered_2.png")));
    QFile(dir.filePath(QStringLiteral("holiday_recovered_2.png"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(pq::RescuePath(photo, QString()), dir.filePath(QStringLiteral("holiday_recovered_3.png")));
    // A pasted picture has no photo.
    EXPECT_EQ(pq::RescuePath(QString(), dir.path()), dir.filePath(QStringLiteral("Pastelloquin_recovered.png")));
}

TEST(PictureRescue, OnlyUnsavedChangesAreKeptAndTheNoteSaysWhere)
{
    QTemporaryDir dir;
    QTemporaryDir fallback;
    pq::Document document;
    document.sourceFileName = dir.filePath(QStringLiteral("photo.png"));
    document.resultImage = testimg::MakeNoise(40, 30, 7);
    EXPECT_TRUE(pq::KeepUnsavedPicture(document, fallback.path()).isEmpty()) << "nothing unsaved";

    document.unsavedChanges = true;
    const QString kept = dir.filePath(QStringLiteral("photo_recovered.png"));
    EXPECT_EQ(pq::KeepUnsavedPicture(document, fallback.path()), QStringLiteral("the unsaved picture was saved as ") + kept);
    const gfx::Image read = gfx::DecodeFile(kept);
    ASSERT_FALSE(read.isNull());
    EXPECT_TRUE(testimg::ImagesNear(document.resultImage, read));

    // A folder nobody can write to: the pictures folder takes it.
    document.sourceFileName = QStringLiteral("/proc/self/photo.png");
    EXPECT_EQ(pq::KeepUnsavedPicture(document, fallback.path()),
              QStringLiteral("the unsaved picture was saved as ") + fallback.filePath(QStringLiteral("Pastelloquin_recovered.png")));
    // Nowhere to write: the note says why.
    document.sourceFileName = QStringLiteral("/proc/none/photo.png");
    EXPECT_TRUE(pq::KeepUnsavedPicture(document, QStringLiteral("/proc/none"))
                    .startsWith(QStringLiteral("the unsaved picture could not be saved: ")));
}

} // namespace
