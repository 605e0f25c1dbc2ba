/*
 * Maps image file names to dialog filters, drop acceptance, save-name proposals and encoder
 * formats, and turns decode failures into user text. Saving runs extension, then SaveFormat, then
 * a 300 DPI density on a local QImage, then gfx::Encode, then an in-memory DPI mark for JPEG or
 * PNG, then an atomic write, so the extension alone picks the encoder. LowerExtension is where
 * suffixes are normalised, which makes the extension comparisons here case-insensitive.
 */
#include "workspace/image_files.h"

#include "gfx/codec.h"
#include "gfx/dpi_marking.h"
#include "platform/file_write.h"
#include "ui/translate.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace pq {

namespace {

constexpr int kSaveQuality = 80;
// 300 dots per inch expressed per metre: 300 / 0.0254 ≈ 11811.
constexpr int kPixelsPerMetre300 = 11811;

// The extension with its dot, lower case; empty without one.
QString LowerExtension(const QString& fileName)
{
    // QFileInfo::suffix is the part after the last dot, so "a.tar.JPG" gives ".jpg"; a name
    // without a dot, or ending in one, gives an empty string rather than a lone ".".
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix.toLower();
}

std::optional<gfx::ImageFormat> SaveFormat(const QString& extension)
{
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        return gfx::ImageFormat::Jpeg;
    if (extension == QLatin1String(".png"))
        return gfx::ImageFormat::Png;
    if (extension == QLatin1String(".webp"))
        return gfx::ImageFormat::WebP;
    return std::nullopt;
}

// Lets every caller pass a null error pointer.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString OpenDialogFilter()
{
    return QStringLiteral("Image Files (*.jpg *.jpeg *.png *.bmp *.webp);;All Files (*)");
}

QString BatchDialogFilter()
{
    return QStringLiteral("Image files (*.jpg *.jpeg *.png *.bmp *.webp);;All files (*)");
}

// SaveProposal::filterIndex counts from 1 into this list, so 1 picks JPEG and 2 picks PNG; keep
// the order in step with it.
QStringList SaveDialogFilters()
{
    return {QStringLiteral("JPEG Image (*.jpg *.jpeg)"), QStringLiteral("PNG Image (*.png)"),
            QStringLiteral("WebP Image (*.webp)"), QStringLiteral("All Files (*)")};
}

// The drop list is not the dialog list: it adds .gif and .tiff and has no .webp.
bool IsDroppableImageName(const QString& fileName)
{
    static const QStringList kAccepted{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".bmp"), QStringLiteral(".gif"), QStringLiteral(".tiff")};
    return kAccepted.contains(LowerExtension(fileName));
}

// The extension test runs first, so isFile is only asked about names that could be accepted; an
// empty result means none qualified, including for an empty list.
QString FirstDroppableFile(const QStringList& fileNames, const std::function<bool(const QString&)>& isFile)
{
    for (const QString& name : fileNames)
        if (IsDroppableImageName(name) && isFile(name))
            return name;
    return {};
}

SaveProposal ProposeSaveName(const QString& sourceFileName)
{
    if (sourceFileName.isEmpty())
        return {QStringLiteral("Pastelloquin_image.png"), 2};
    const QFileInfo info(sourceFileName);
    QString extension = LowerExtension(sourceFileName);
    // The filter index follows the source's own extension, tested before .bmp is rewritten:
    // "/pics/Photo.JPEG" gives "/pics/Photo_PQ.jpeg" with index 1, and "/pics/scan.bmp" gives
    // "/pics/scan_PQ.png" with index 2.
    const bool jpeg = extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
    if (extension == QLatin1String(".bmp"))
        extension = QStringLiteral(".png");
    // completeBaseName keeps every dot but the last, so "a.b.png" becomes "a.b_PQ.png".
    const QString name = info.completeBaseName() + QStringLiteral("_PQ") + extension;
    return {QDir(info.path()).filePath(name), jpeg ? 1 : 2};
}

bool SaveImageTo(const gfx::Image& image, const QString& fileName, QString* error)
{
    const QString extension = LowerExtension(fileName);
    const std::optional<gfx::ImageFormat> format = SaveFormat(extension);
    if (!format) {
        SetError(error, QStringLiteral("Invalid extension"));
        return false;
    }
    // The JPEG writer's own JFIF density says 300 DPI too, so that readers
    // that look there agree with the Exif mark.
    QImage dense = image.qimage();
    // The density goes on a QImage taken from the image and adopted back; if adopting gives a null
    // image, the unmarked original is encoded instead.
    dense.setDotsPerMeterX(kPixelsPerMetre300);
    dense.setDotsPerMeterY(kPixelsPerMetre300);
    const gfx::Image marked = gfx::Image::adopt(dense);
    // An empty byte array means encoding failed; error is handed to Encode to carry its cause.
    QByteArray bytes = gfx::Encode(marked.isNull() ? image : marked, *format, kSaveQuality, error);
    if (bytes.isEmpty())
        return false;
    // Marked in memory, so the file is written once.
    if (*format == gfx::ImageFormat::Jpeg)
        gfx::MarkJpegDpi300(bytes);
    else if (*format == gfx::ImageFormat::Png)
        gfx::MarkPngDpi300(bytes);

    // Reached only after encoding succeeded; WebP output is written without a DPI mark.
    return platform::WriteFileAtomically(fileName, bytes, error);
}

QString LoadFailureText(const QString& fileName, const QString& cause, bool noMemory)
{
    // Either signal picks the memory text: the flag, or a cause equal to gfx::kNoMemoryForImage.
    // Only the prefix is translated; the file name is appended as given.
    if (noMemory || cause == QLatin1String(gfx::kNoMemoryForImage))
        return Translate(QStringLiteral("Image too large for available memory: ")) + fileName;
    return Translate(QStringLiteral("Failed to load image: ")) + fileName;
}

} // namespace pq
