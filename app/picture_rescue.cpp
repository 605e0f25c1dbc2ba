/*
 * Saves a document's result picture as PNG when the program can no longer keep it, under a name no
 * existing file holds, and returns a one-line note of the outcome.
 */
#include "app/picture_rescue.h"

#include "gfx/codec.h"
#include "workspace/document.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pq {

namespace {

// The fast zlib level: the program is ending.
constexpr int kRescueQuality = 90;

// Tries STEM.png, then STEM_2.png, STEM_3.png and so on, and returns the first path at which no
// file exists. With photo_recovered.png and photo_recovered_2.png present, it gives
// photo_recovered_3.png.
QString FreeName(const QDir& folder, const QString& stem)
{
    QString path = folder.filePath(stem + QStringLiteral(".png"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + u'_' + QString::number(n) + QStringLiteral(".png"));
    return path;
}

} // namespace

QString RescuePath(const QString& sourceFile, const QString& fallbackFolder)
{
    if (!sourceFile.isEmpty()) {
        const QFileInfo source(sourceFile);
        // completeBaseName drops only the last suffix: holiday.final.jpg gives
        // holiday.final_recovered.png.
        return FreeName(source.dir(), source.completeBaseName() + QStringLiteral("_recovered"));
    }
    return FreeName(QDir(fallbackFolder), QStringLiteral("Pastelloquin_recovered"));
}

QString RescuePicture(const gfx::Image& picture, const QString& sourceFile, const QString& fallbackFolder)
{
    QString error;
    try {
        QStringList tries{RescuePath(sourceFile, fallbackFolder)};
        // Beside the source first, then in the fallback folder when that save fails; with no
        // source, only the fallback is tried.
        if (!sourceFile.isEmpty())
            tries << RescuePath(QString(), fallbackFolder);
        for (const QString& path : tries)
            if (gfx::EncodeToFile(picture, path, gfx::ImageFormat::Png, kRescueQuality, &error))
                return QStringLiteral("the unsaved picture was saved as ") + path;
    } catch (const std::exception& e) {
        // A throw ends the tries; its message becomes the reason given.
        error = QString::fromLocal8Bit(e.what());
    }
    return QStringLiteral("the unsaved picture could not be saved: ") + error;
}

QString RescueFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // An empty or missing location falls back to home.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QString KeepUnsavedPicture(const Document& document, const QString& fallbackFolder)
{
    if (!document.hasUnsavedChanges())
        return {};
    return RescuePicture(document.resultImage, document.sourceFileName, fallbackFolder);
}

} // namespace pq
