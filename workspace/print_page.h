#pragma once

#include "gfx/image.h"
#include "workspace/print_layout.h"

#include <QString>

class QPaintDevice;
class QPdfWriter;

namespace pq {

// The resolution and page of a paint device: a printer's page in its
// pixels, or an image standing in for one in tests.
PrinterMetrics MetricsOf(const QPaintDevice& device);

// Prints the image on one page of the device (a printer, or an image):
// transparent parts print white, the image is placed by LayoutPage and not
// clipped to the margins, and drawn with smooth interpolation. Returns an
// empty string on success, else the message to show (a painter that
// cannot begin on the device, no image).
QString PrintImagePage(QPaintDevice& device, const gfx::Image& image, const PrintSettings& settings);

// The page of a PDF print: A4 in the orientation at 300 dpi, printed whole
// (the layout keeps the margins); its metrics, for the preview.
PrinterMetrics PdfPageMetrics(bool landscape);

// Gives a PDF writer that page at that resolution; false when it refuses
// the page.
bool SetUpPdfPage(QPdfWriter& writer, bool landscape);

// Prints the image on that page of a PDF file, written as WriteFileAtomically
// writes files. Returns an empty string on success, else the message to
// show.
QString PrintImageToPdf(const gfx::Image& image, const PrintSettings& settings, const QString& fileName);

} // namespace pq
