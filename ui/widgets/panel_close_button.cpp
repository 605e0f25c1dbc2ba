/*
 * Draws the panel's close button itself: a rounded plate under the mouse and the text cross over
 * it. Both are scaled from the 26-unit design side by the button's actual height, and hover is
 * tracked through enter and leave events.
 */
#include "ui/widgets/panel_close_button.h"

#include "platform/numeric.h"
#include "ui/theme.h"
#include "ui/theme_style.h"

#include <QPainter>

#include <algorithm>

namespace pq {

PanelCloseButton::PanelCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("closeButton"));
    setFixedSize(kDesignSide, kDesignSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("\u00D7"));
}

void PanelCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at the size the button has at the interface size.
    const double scale = height() / double(kDesignSide);
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(hoverFill_);
        p.drawRoundedRect(QRectF(rect()), 6 * scale, 6 * scale);
    }
    const bool light = gThemeMode == ThemeMode::Light;
    p.setPen(hovered_ || !light ? QColor(Qt::white) : QColor(0x2A, 0x37, 0x44));
    // std::max keeps the font at least one pixel when the button is very small.
    p.setFont(InterfaceFont(std::max(1, platform::Round(18 * scale))));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void PanelCloseButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PanelCloseButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pq
