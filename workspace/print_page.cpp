/*
 * Prints a gfx::Image onto one page of a Qt paint device, either a printer or a PDF writer, placed
 * where LayoutPage puts it for that device's metrics. PrintImageToPdf gives a QPdfWriter an A4
 * page at 300 dpi, has it write into an in-memory buffer, and draws through the same
 * PrintImagePage. Only when drawing succeeds are the finished bytes handed to WriteFileAtomically.
 * Every failure comes back as a message string, and an empty string means success.
 */
#include "workspace/print_page.h"

#include "platform/file_write.h"
#include "ui/translate.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <new>

namespace pq {

PrinterMetrics MetricsOf(const QPaintDevice& device)
{
    PrinterMetrics metrics;
    // The page is measured in device pixels, the same units the painter draws in, so the layout
    // and the drawing agree.
    metrics.pagePixels = QSize(device.width(), device.height());
    metrics.dpiX = device.logicalDpiX();
    metrics.dpiY = device.logicalDpiY();
    return metrics;
}

QString PrintImagePage(QPaintDevice& device, const gfx::Image& image, const PrintSettings& settings)
{
    if (image.isNull())
        return Translate(QStringLiteral("No image loaded"));
    const PrinterMetrics metrics = MetricsOf(device);
    const PageLayout layout = LayoutPage(metrics, image.size(), settings);

    // Transparent parts print white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // The image is flattened onto an opaque white RGB32 picture, so any alpha is composited onto
    // white before it reaches the device.
    flat.fill(Qt::white);
    {
        // This painter lives only inside this scope, so `flat` is finished before it is drawn onto
        // the device.
        QPainter p(&flat);
        p.drawImage(0, 0, image.qimage());
    }

    QPainter painter;
    if (!painter.begin(&device))
        return Translate(QStringLiteral("The printer could not start the page."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The whole of `flat` is scaled into `layout.image` with no clip, so an image placed past the
    // printable area runs into the margins.
    painter.drawImage(layout.image, flat, QRectF(flat.rect()));
    if (!painter.end())
        return Translate(QStringLiteral("The printer could not finish the page."));
    return {};
}

namespace {

constexpr int kPdfDpi = 300;

QPageLayout PdfPage(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

PrinterMetrics PdfPageMetrics(bool landscape)
{
    PrinterMetrics metrics;
    // fullRectPixels covers the whole sheet, because the margins here are zero; a portrait A4 page
    // at 300 dpi comes to about 2480 by 3508 pixels.
    metrics.pagePixels = PdfPage(landscape).fullRectPixels(kPdfDpi).size();
    metrics.dpiX = kPdfDpi;
    metrics.dpiY = kPdfDpi;
    return metrics;
}

bool SetUpPdfPage(QPdfWriter& writer, bool landscape)
{
    // The resolution is set before the layout, so the writer's pixels match the 300 dpi that
    // PdfPageMetrics assumes.
    writer.setResolution(kPdfDpi);
    return writer.setPageLayout(PdfPage(landscape));
}

QString PrintImageToPdf(const gfx::Image& image, const PrintSettings& settings, const QString& fileName)
{
    // The page is made in memory and written as one file, which has no name
    // until it is whole: a print cut short leaves nothing beside the target.
    QString error;
    QByteArray pdf;
    // The buffer, the writer and the painting all sit inside the try block, because a large page
    // can run out of memory in any of them.
    try {
        QBuffer buffer(&pdf);
        if (!buffer.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write '%1': the PDF could not be made").arg(fileName);
        QPdfWriter writer(&buffer);
        if (!SetUpPdfPage(writer, settings.landscape))
            return QStringLiteral("the PDF printer refused the A4 page");
        // A drawing error is held here and returned only after the writer and the buffer have left
        // scope.
        error = PrintImagePage(writer, image, settings);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("cannot write '%1': not enough memory to print the page").arg(fileName);
    }
    if (!error.isEmpty())
        return error;
    QString why;
    // Nothing touches the disk unless the page drew without error; `why` receives the platform's
    // reason when the write fails.
    if (!platform::WriteFileAtomically(fileName, pdf, &why))
        return QStringLiteral("cannot write '%1': %2").arg(fileName, why);
    return {};
}

} // namespace pq
