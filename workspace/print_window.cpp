/*
 * A movable panel with rounded corners that holds the print settings (printer, orientation,
 * scaling mode, image DPI and margin) and a live picture of the page. settings() gathers the
 * controls into a PrintSettings, and printerMetrics() describes the chosen page. Both feed
 * LayoutPreview when the preview box paints, and PrintImagePage or PrintImageToPdf when Print is
 * pressed. The printer list always ends with a PDF entry, and pdfChosen_ records whether that
 * entry is selected. The orientation is stored in the document's printLandscape rather than in the
 * window, and the panel is dragged with the left button and faded while it moves.
 */
#include "workspace/print_window.h"

#include "ui/fit_inside.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/toolkit_dialogs.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/panel_close_button.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/document.h"
#include "workspace/print_page.h"
#include "workspace/user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace pq {
namespace {

const QColor kWindowFill = QColor::fromRgba(0xFF314158);
// The settings' column: wide enough for the longest scaling mode's name
// ("Stretch to Fill" in Portuguese) in the list below the box at every
// interface size.
constexpr int kColumnWidth = 150;

// A caption with the room up to the control beside or below it; a longer
// translation is fitted by a smaller font when the window opens.
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setFont(InterfaceFont(13));
    label->setStyleSheet(QStringLiteral("color: #E5E7EB; background: transparent;"));
    // Presses go through the caption to the window underneath, so they start a drag just as the
    // background does.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->move(x, y);
    // adjustSize sets the height the 13-unit font needs; the width is then fixed to the room
    // given, not to the text's own width.
    label->adjustSize();
    label->resize(width, label->height());
    return label;
}

} // namespace

PrintWindow::PrintWindow(Document& document, const UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), document_(document), dialogs_(dialogs), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("printWindow"));
    setGeometry(290, 130, 480, 400);
    // The move cursor marks the background as the drag handle; the two buttons below set their own
    // pointing cursor.
    setCursor(Qt::SizeAllCursor);
    hide();

    closeButton = new PanelCloseButton(this);
    closeButton->setObjectName(QStringLiteral("printCloseButton"));
    closeButton->move(width() - 26 - 8, 8);

    const int x = 14;
    Caption(Translate(QStringLiteral("Printer")), this, x, 40, kColumnWidth - 26);
    setupButton = new IconButton(QStringLiteral("print"), this);
    setupButton->setObjectName(QStringLiteral("printerSetupButton"));
    // The setup button sits at the right end of the printer caption's row, which is why that
    // caption gets 26 less than the column.
    setupButton->setGeometry(x + kColumnWidth - 24, 36, 24, 24);
    setupButton->setIconPixelSize(16);
    printerBox = new QComboBox(this);
    printerBox->setObjectName(QStringLiteral("printerBox"));
    printerBox->setGeometry(x, 64, kColumnWidth, 26);
    // The filter lets the box widen while the pointer is over it (see eventFilter).
    printerBox->installEventFilter(this);

    Caption(Translate(QStringLiteral("Landscape")), this, x, 102, kColumnWidth - 42);
    orientationSwitch = new ToggleSwitch(this);
    orientationSwitch->setObjectName(QStringLiteral("orientationSwitch"));
    orientationSwitch->setGeometry(x + kColumnWidth - 38, 102, 38, 18);
    orientationSwitch->setChecked(document_.printLandscape);

    Caption(Translate(QStringLiteral("Scaling")), this, x, 134, kColumnWidth);
    scaleModeBox = new QComboBox(this);
    scaleModeBox->setObjectName(QStringLiteral("scaleModeBox"));
    scaleModeBox->setGeometry(x, 156, kColumnWidth, 26);

    Caption(Translate(QStringLiteral("Image DPI")), this, x, 194, kColumnWidth);
    imageDpiBox = new QSpinBox(this);
    imageDpiBox->setObjectName(QStringLiteral("imageDpiBox"));
    imageDpiBox->setGeometry(x, 216, kColumnWidth, 26);
    imageDpiBox->setRange(10, 2400);
    imageDpiBox->setValue(300);
    // The DPI only matters for Original Size, so the box starts disabled and the scaling handler
    // enables it for that mode alone.
    imageDpiBox->setEnabled(false);

    Caption(Translate(QStringLiteral("Margin (mm)")), this, x, 254, kColumnWidth);
    marginBox = new QSpinBox(this);
    marginBox->setObjectName(QStringLiteral("marginBox"));
    marginBox->setGeometry(x, 276, kColumnWidth, 26);
    marginBox->setRange(0, 100);
    marginBox->setValue(10);

    previewBox = new QWidget(this);
    previewBox->setObjectName(QStringLiteral("printPreview"));
    // The page's picture fills the rest, up to 13 units from the right.
    const int previewLeft = x + kColumnWidth + 14;
    // For example, the left edge is 14 + 150 + 14 = 178 and the width is 480 - 13 - 178 = 289.
    previewBox->setGeometry(previewLeft, 34, width() - 13 - previewLeft, 323);
    // The box lets presses through to the window, so the page picture can be used to drag the
    // panel as well.
    previewBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The box has no painting of its own; eventFilter draws the rendered page into it.
    previewBox->installEventFilter(this);

    cancelButton = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    cancelButton->setObjectName(QStringLiteral("printCancelButton"));
    cancelButton->setGeometry(x + 170, 362, 140, 30);
    printButton = new QPushButton(Translate(QStringLiteral("Print")), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setGeometry(x + 320, 362, 132, 30);
    for (QPushButton* button : {cancelButton, printButton})
        button->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QComboBox, QSpinBox { background: #1F2937; color: #E5E7EB; border: 1px solid #374151;"
        " border-radius: 6px; padding: 2px 6px; }"
        "QComboBox:disabled, QSpinBox:disabled { color: #9CA3AF; }"
        // A list below the box, as tall as its entries: the style's popup
        // over the box came out a few pixels short at 150 % and hid the
        // last entry behind scroll arrows.
        "QComboBox { combobox-popup: 0; }"
        "QComboBox QAbstractItemView { background: #1F2937; color: #E5E7EB; border: 1px solid #374151;"
        " selection-background-color: #1D4ED8; selection-color: #FFFFFF; outline: none; }"
        "QPushButton { background: #374151; color: #F3F4F6; border: none; border-radius: 8px; }")
                  + SpinBoxArrowsStyle() + ComboBoxArrowStyle());
    SetAccentFill(printButton, 8);

    connect(closeButton, &QAbstractButton::clicked, this, &QWidget::hide);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(orientationSwitch, &QAbstractButton::clicked, this, [this](bool on) { setLandscape(on); });
    connect(setupButton, &QAbstractButton::clicked, this, [this] { printerSetup(); });
    // Index changes made inside fillPrinters are silenced by its blocker, so only the user's
    // choices reach choosePrinter.
    connect(printerBox, &QComboBox::currentIndexChanged, this, [this] { choosePrinter(); });
    connect(scaleModeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index follows the order toggle adds the names in (Best Fit, Stretch to Fill,
        // Original Size), the same order settings() casts to PrintScaleMode.
        imageDpiBox->setEnabled(index == int(PrintScaleMode::OriginalSize));
        updatePreview();
    });
    connect(marginBox, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
    connect(imageDpiBox, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
    // The source of printer names can be replaced; fillPrinters treats an unset function as no
    // printers installed.
    installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
}

PrintWindow::~PrintWindow() = default;

void PrintWindow::toggle()
{
    // While an effect runs, or when there is no result image, the window neither opens nor closes.
    if (document_.isEffectRunning() || document_.resultImage.isNull())
        return;
    if (isVisible()) {
        hide();
        return;
    }
    AutoFitTexts(this);
    // Inside the window, laid out smaller when the window is too small.
    if (parentWidget())
        FitPanelInside(this, InterfaceScale(), parentWidget()->rect());
    show();
    raise();
    // The window is painted at once, before the printer list is queried.
    repaint();
    fillPrinters();
    // The scaling names are added only on the first opening, and silently, so that no preview
    // update runs against a half-filled box.
    if (scaleModeBox->count() == 0) {
        const QSignalBlocker quiet(scaleModeBox);
        scaleModeBox->addItems({Translate(QStringLiteral("Best Fit")), Translate(QStringLiteral("Stretch to Fill")),
                                Translate(QStringLiteral("Original Size"))});
        scaleModeBox->setCurrentIndex(0);
    }
    updatePreview();
}

void PrintWindow::fillPrinters()
{
    // Signals are blocked so that clearing and refilling the box does not run choosePrinter and
    // reset pdfChosen_ partway through.
    const QSignalBlocker quiet(printerBox);
    printerBox->clear();
    const QStringList names = installedPrinters ? installedPrinters() : QStringList();
    printerBox->addItems(names);
    // Printing to a PDF file is always there, last.
    printerBox->addItem(Translate(QString::fromLatin1(kPdfPrinterName)));
    QString active = printer_->printerName();
    // If the printer has no name or is no longer installed, the system default is used when it is
    // listed, otherwise the first name; with no printers at all, `active` stays empty.
    if (active.isEmpty() || !names.contains(active)) {
        const QString fallback = QPrinterInfo::defaultPrinterName();
        active = names.contains(fallback) ? fallback : names.value(0);
        if (!active.isEmpty())
            printer_->setPrinterName(active);
    }
    // The PDF entry is picked when it was chosen before or when no printer exists. For example,
    // names {A, B} with B active give index 1, and no names give index 0, which is the PDF entry.
    const int index = pdfChosen_ || active.isEmpty() ? printerBox->count() - 1 : int(names.indexOf(active));
    printerBox->setCurrentIndex(index);
    // The flag is recomputed because a list with no printers forces the PDF entry even when it was
    // not chosen.
    pdfChosen_ = index == printerBox->count() - 1;
}

bool PrintWindow::printsToPdf() const
{
    return pdfChosen_;
}

void PrintWindow::choosePrinter()
{
    const int index = printerBox->currentIndex();
    // The PDF entry is always last; the printer's name changes only when a real printer is picked.
    pdfChosen_ = index == printerBox->count() - 1;
    if (!pdfChosen_ && index >= 0)
        printer_->setPrinterName(printerBox->itemText(index));
    updatePreview();
}

void PrintWindow::printerSetup()
{
    // The system's setup is for the installed printers.
    if (printerBox->count() <= 1) {
        dialogs_.tell(Translate(QStringLiteral("No printer is installed.")));
        return;
    }
    QPrintDialog dialog(printer_.get(), this);
    FitToolkitDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have switched printer or orientation, so the list and the switch are
    // refreshed from printer_.
    fillPrinters();
    setLandscape(printer_->pageLayout().orientation() == QPageLayout::Landscape);
}

void PrintWindow::setLandscape(bool landscape)
{
    document_.printLandscape = landscape;
    // The switch is changed only when it differs, and silently, so a call that comes from the
    // dialog does not echo back through its signals.
    if (orientationSwitch->isChecked() != landscape) {
        const QSignalBlocker quiet(orientationSwitch);
        orientationSwitch->setChecked(landscape);
    }
    updatePreview();
}

PrintSettings PrintWindow::settings() const
{
    PrintSettings s;
    s.landscape = document_.printLandscape;
    // The clamp keeps an index of -1, from a box not yet filled, at Best Fit.
    s.mode = PrintScaleMode(std::clamp(scaleModeBox->currentIndex(), 0, 2));
    s.imageDpi = imageDpiBox->value();
    s.marginMm = marginBox->value();
    return s;
}

PrinterMetrics PrintWindow::printerMetrics() const
{
    // The PDF page has fixed A4 metrics; with no printer named, the metrics are left at their
    // defaults.
    if (pdfChosen_)
        return PdfPageMetrics(document_.printLandscape);
    if (printer_->printerName().isEmpty())
        return {};
    // The resolution and orientation are set here exactly as print() sets them, so the preview
    // measures the same page that prints.
    printer_->setResolution(300);
    printer_->setPageOrientation(document_.printLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    PrinterMetrics metrics;
    const int dpi = printer_->resolution();
    // paintRectPixels leaves out the printer's own margins, unlike the full sheet used for the PDF
    // page.
    metrics.pagePixels = printer_->pageLayout().paintRectPixels(dpi).size();
    metrics.dpiX = dpi;
    metrics.dpiY = dpi;
    return metrics;
}

QImage PrintWindow::renderPreview(QSize boxSize) const
{
    QImage picture(boxSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor::fromRgba(0x01314158));
    const gfx::Image image = document_.resultImage;
    // The picture is returned with only its fill when there is no image or the box has no area.
    if (image.isNull() || boxSize.width() < 1 || boxSize.height() < 1)
        return picture;
    // LayoutPreview maps the page, its printable area and the image into the box's coordinates.
    const PreviewLayout layout = LayoutPreview(QSizeF(boxSize), image.size(), printerMetrics(), settings());
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(layout.page, Qt::white);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(layout.page);
    // The clip to the printable area applies only while the image is drawn; save and restore keep
    // it off the page's border.
    p.save();
    p.setClipRect(layout.printable);
    p.drawImage(layout.image, image.qimage());
    p.restore();
    return picture;
}

void PrintWindow::updatePreview()
{
    // printer_ always carries the document's orientation, including when the setup dialog opens.
    printer_->setPageOrientation(document_.printLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // This only schedules a repaint; the page is rendered again in eventFilter.
    previewBox->update();
}

void PrintWindow::print()
{
    const gfx::Image image = document_.resultImage;
    if (image.isNull())
        return;
    // The panel hides before any file dialog, message or printing starts.
    hide();
    if (pdfChosen_) {
        const QString file =
            dialogs_.saveDataFile ? dialogs_.saveDataFile(Translate(QStringLiteral("Print")),
                                                          QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"))
                                  : QString();
        // An empty name means the save dialog was cancelled or there is no save function; a
        // refused overwrite also stops here.
        if (file.isEmpty() || !dialogs_.confirmOverwrite(file))
            return;
        const QString error = PrintImageToPdf(image, settings(), file);
        if (!error.isEmpty())
            dialogs_.tell(error);
        return;
    }
    if (printer_->printerName().isEmpty()) {
        dialogs_.tell(Translate(QStringLiteral("No printer is installed.")));
        return;
    }
    // The same resolution and orientation as printerMetrics, so the printed layout matches the
    // preview.
    printer_->setResolution(300);
    printer_->setPageOrientation(document_.printLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QString error = PrintImagePage(*printer_, image, settings());
    if (!error.isEmpty())
        dialogs_.tell(error);
}

void PrintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemedColor(kWindowFill));
    p.drawRoundedRect(QRectF(rect()), 15, 15);
}

bool PrintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == previewBox && event->type() == QEvent::Paint) {
        QPainter p(previewBox);
        p.drawImage(0, 0, renderPreview(previewBox->size()));
        // Returning true ends the paint event here, so nothing else paints the box.
        return true;
    }
    if (watched == printerBox) {
        // The box widens while the pointer is over it so long printer names can be read, and
        // narrows when the pointer leaves.
        if (event->type() == QEvent::Enter)
            printerBox->setFixedWidth(200);
        else if (event->type() == QEvent::Leave)
            printerBox->setFixedWidth(130);
    }
    return QWidget::eventFilter(watched, event);
}

void PrintWindow::setDragOpacity(double opacity)
{
    if (opacity >= 1.0) {
        // setGraphicsEffect deletes any effect it replaces, so creating a new effect on each drag
        // does not pile them up.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(opacity);
    setGraphicsEffect(fade);
}

void PrintWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // Global coordinates are used because the window moves under the pointer, which would shift
    // positions local to it.
    lastDragPos_ = event->globalPosition().toPoint();
    raise();
    // The grab keeps moves and the release coming to this window even when the pointer leaves it.
    grabMouse();
    setDragOpacity(0.75);
}

void PrintWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPoint now = event->globalPosition().toPoint();
    // For example, a pointer going from (500,300) to (510,296) moves the window by (10,-4).
    move(pos() + (now - lastDragPos_));
    lastDragPos_ = now;
}

void PrintWindow::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging_)
        return;
    dragging_ = false;
    releaseMouse();
    setDragOpacity(1.0);
}

} // namespace pq
