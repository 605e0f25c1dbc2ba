/*
 * A swatch button that shows a QRgb colour over a checkerboard and, when clicked, asks pickColor
 * for a new colour. pickColor defaults to a Qt colour dialog with an alpha channel and can be
 * replaced. Only a chosen colour that differs from the current one emits colorChanged; setColor
 * changes the colour without a signal.
 */
#include "panels/color_button.h"

#include "ui/toolkit_dialogs.h"

#include <QColorDialog>
#include <QPainter>

namespace pq {

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    pickColor = [this](QRgb current) -> std::optional<QRgb> {
        QColorDialog dialog(QColor::fromRgba(current), window());
        dialog.setOption(QColorDialog::ShowAlphaChannel);
        FitToolkitDialog(dialog);
        if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
            return std::nullopt;
        return dialog.selectedColor().rgba();
    };
    connect(this, &QPushButton::clicked, this, [this] {
        if (!pickColor)
            return;
        // Picking the same colour again repaints nothing and emits nothing.
        if (const std::optional<QRgb> chosen = pickColor(color_); chosen && *chosen != color_) {
            color_ = *chosen;
            update();
            emit colorChanged(color_);
        }
    });
}

void ColorButton::setColor(QRgb color)
{
    color_ = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A checkerboard shows through a translucent colour.
    p.setPen(Qt::NoPen);
    // White, then a grey Dense4 pattern over it, form the checkerboard; the colour and its border
    // go on top.
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRoundedRect(r, 4, 4);
    p.setBrush(QBrush(QColor(0xCC, 0xCC, 0xCC), Qt::Dense4Pattern));
    p.drawRoundedRect(r, 4, 4);
    p.setBrush(QColor::fromRgba(color_));
    p.setPen(QPen(QColor(0x54, 0x5F, 0x72), 1));
    p.drawRoundedRect(r, 4, 4);
}

} // namespace pq
