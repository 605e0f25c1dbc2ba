/*
 * Draws the empty-workspace placeholder and passes drags and drops over it to the acceptsDrop and
 * dropped callbacks set by its owner. A left-click release on the link label is caught by the
 * event filter and emitted as browseClicked. A hovered flag, set by mouse enter and leave and by
 * accepted drag entries, switches the frame and icon to a lighter colour, and each change
 * schedules a repaint.
 */
#include "workspace/drop_zone.h"

#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"
#include "ui/widgets/icons.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace pq {

DropZone::DropZone(QWidget* parent) : QWidget(parent)
{
    // The fixed size is in design units. The link at y 190 sits just below the second text line,
    // which paintEvent draws at 164 with height 22.
    setFixedSize(350, 250);
    setCursor(Qt::DragCopyCursor);
    browseLink = new QLabel(Translate(QStringLiteral("Browse files")), this);
    browseLink->setObjectName(QStringLiteral("browseLink"));
    browseLink->setFont(InterfaceFont(14, QFont::DemiBold));
    browseLink->setCursor(Qt::PointingHandCursor);
    browseLink->setAlignment(Qt::AlignCenter);
    // WA_Hover lets the label's style react to hovering.
    browseLink->setAttribute(Qt::WA_Hover);
    browseLink->setGeometry(0, 190, 350, 24);
    browseLink->installEventFilter(this);
    setAcceptDrops(true);
}

bool DropZone::eventFilter(QObject* watched, QEvent* event)
{
    // The release is consumed so the label does not process it further.
    if (watched == browseLink && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit browseClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // With no acceptsDrop callback every drag is ignored.
    if (acceptsDrop && acceptsDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setHovered(true);
    } else {
        event->ignore();
    }
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHovered(false);
    QWidget::dragLeaveEvent(event);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // Each move must be accepted again, or Qt shows the drop as refused over the zone.
    if (acceptsDrop && acceptsDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropZone::dropEvent(QDropEvent* event)
{
    // There is no second check here: Qt delivers a drop only after the drag was accepted.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setHovered(false);
    if (dropped)
        dropped(event->mimeData());
}

void DropZone::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = CurrentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in design units at the interface scale.
    const qreal scale = WidgetScale(this);
    p.scale(scale, scale);
    const int w = qRound(width() / scale);
    const int h = qRound(height() / scale);
    // The frame and the icon brighten under the mouse or a drag.
    const QColor stroke = ThemedColor(hovered_ ? QColor(0x99, 0x99, 0x99) : QColor(0x4B, 0x55, 0x63));
    QPen pen(stroke, 2, Qt::DashLine);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The rectangle is inset by one unit so that the two-unit pen stays inside the widget.
    p.drawRoundedRect(QRectF(0, 0, w, h).adjusted(1, 1, -1, -1), 20, 20);

    // The icon is rendered at the device ratio times the interface scale, so it stays sharp after
    // p.scale.
    const qreal dpr = devicePixelRatioF() * scale;
    // For w = 350 the 81-unit icon starts at (350 - 81) / 2 = 134.5.
    p.drawPixmap(QPointF((w - 81) / 2.0, 34), RenderIcon(QStringLiteral("picture"), stroke, 81, dpr, 1.0));

    p.setPen(palette.text);
    p.setFont(InterfaceFont(16, QFont::DemiBold));
    p.drawText(QRect(0, 128, w, 26), Qt::AlignCenter, Translate(QStringLiteral("No image loaded")));
    p.setPen(palette.textSecondary);
    p.setFont(InterfaceFont(14));
    p.drawText(QRect(0, 164, w, 22), Qt::AlignCenter, Translate(QStringLiteral("Drop image here or")));
}

void DropZone::setHovered(bool on)
{
    hovered_ = on;
    update();
}

void DropZone::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void DropZone::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace pq
