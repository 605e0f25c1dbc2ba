/*
 * Builds the gallery's bottom strip and its show/hide tab. The strip holds a tile area, hidden
 * until expanded, with a fixed-width add button on the left and a horizontally scrolling tile row.
 * setExpanded() switches height and visibility, and the strip keeps the tile area covering its
 * whole rect on resize and paint. Both widgets only emit clicked() on a left press and never
 * change their own state on a click, so setExpanded() has to be called to toggle them.
 */
#include "workspace/gallery_strip.h"

#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pq {

GalleryStrip::GalleryStrip(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kCollapsedHeight);

    tileArea = new QWidget(this);
    tileArea->setObjectName(QStringLiteral("tileArea"));
    auto* row = new QHBoxLayout(tileArea);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);

    addButtonArea = new QWidget(tileArea);
    addButtonArea->setObjectName(QStringLiteral("addButtonArea"));
    addButtonArea->setFixedWidth(104);
    auto* buttonBox = new QVBoxLayout(addButtonArea);
    buttonBox->setAlignment(Qt::AlignCenter);
    addToGalleryButton = new IconButton(QStringLiteral("plus"), addButtonArea);
    addToGalleryButton->setObjectName(QStringLiteral("addToGalleryButton"));
    addToGalleryButton->setFixedSize(55, 55);
    addToGalleryButton->setIconPixelSize(26);
    addToGalleryButton->setRadius(14);
    addToGalleryButton->setRestFill(QColor(0x11, 0x18, 0x27, 0xA0));
    addToGalleryButton->setToolTip(TranslateHint(QStringLiteral("Add image to gallery")));
    buttonBox->addWidget(addToGalleryButton);
    row->addWidget(addButtonArea);

    tileScroll = new QScrollArea(tileArea);
    tileScroll->setObjectName(QStringLiteral("tileScroll"));
    tileScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileScroll->setFrameShape(QFrame::NoFrame);
    // The row keeps its own width instead of being fitted to the viewport, so tiles past the
    // visible width scroll rather than shrink.
    tileScroll->setWidgetResizable(false);
    tileScroll->viewport()->setAutoFillBackground(false);
    tileRow = new QWidget;
    tileRow->setObjectName(QStringLiteral("tileRow"));
    auto* flow = new QHBoxLayout(tileRow);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    flow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tileRow->resize(0, kExpandedHeight - 4);
    tileScroll->setWidget(tileRow);
    // setWidget turns the row's fill on: it would show white at the tiles'
    // round corners and grey after the last one.
    tileRow->setAutoFillBackground(false);
    row->addWidget(tileScroll, 1);

    // The strip starts collapsed, so its tiles and add button start hidden.
    tileArea->hide();
}

void GalleryStrip::setExpanded(bool expanded)
{
    expanded_ = expanded;
    // Units scales the fixed heights with the interface scale, 20 or 110 units.
    setFixedHeight(Units(expanded ? kExpandedHeight : kCollapsedHeight));
    tileArea->setVisible(expanded);
    // The height has just changed, so the tile area is refitted now rather than waiting for the
    // resize event.
    tileArea->setGeometry(rect());
    update();
}

// The tiles take the strip's whole room whenever the window changes size.
void GalleryStrip::resizeEvent(QResizeEvent*)
{
    tileArea->setGeometry(rect());
}

void GalleryStrip::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = CurrentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = expanded_ ? palette.plate : palette.panel;
    // Expanded uses plate at 0.85; collapsed uses panel at 0.85 when hovered and 0.25 otherwise,
    // so the collapsed strip stays faint until pointed at.
    fill.setAlphaF(expanded_ || hovered_ ? 0.85 : 0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    if (tileArea->isVisible())
        tileArea->setGeometry(rect());
}

void GalleryStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    // Accepting keeps the press from propagating to parent widgets.
    event->accept();
}

void GalleryStrip::enterEvent(QEnterEvent* event)
{
    // hovered_ only changes the collapsed fill; update() repaints with it.
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void GalleryStrip::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

GalleryToggle::GalleryToggle(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(22);
    toggleLabel = new QLabel(this);
    toggleLabel->setObjectName(QStringLiteral("toggleLabel"));
    toggleLabel->setFont(InterfaceFont(12, QFont::Medium));
    toggleLabel->setAlignment(Qt::AlignCenter);
    // Presses pass through the label so the toggle's own mousePressEvent sees them.
    toggleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the collapsed text and the matching width from the start.
    setExpanded(false);
}

void GalleryToggle::setExpanded(bool expanded)
{
    toggleLabel->setText(expanded ? Translate(QStringLiteral("Hide gallery")) + QStringLiteral("  \u25BC")
                                         : Translate(QStringLiteral("Show gallery")) + QStringLiteral("  \u25B2"));
    toggleLabel->setProperty("tag", expanded ? 1 : 0);
    // Width is the text's advance plus 20 units, at least 100; text 130 wide at scale 1 gives 150,
    // and the toggle 160 with 5 units each side.
    const int labelWidth =
        std::max(Units(100), toggleLabel->fontMetrics().horizontalAdvance(toggleLabel->text()) + Units(20));
    toggleLabel->setGeometry(Units(5), 0, labelWidth, Units(22));
    setFixedWidth(labelWidth + Units(10));
}

void GalleryToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemedColor(QColor(0x11, 0x18, 0x27, 0xA0)));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void GalleryToggle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    // Accepting keeps the press from propagating to parent widgets.
    event->accept();
}

} // namespace pq
