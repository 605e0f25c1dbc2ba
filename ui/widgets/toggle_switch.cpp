/*
 * Paints an on/off switch in a 38 x 18 design space scaled to the widget, with the thumb's left
 * edge thumbX_ moving between kOffX and kOnX. Each toggle restarts a 50 ms linear animation from
 * wherever the thumb is, so a quick second toggle turns it back mid-way. paintEvent snaps the
 * thumb to the checked state whenever no animation runs.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/theme.h"
#include "ui/theme_style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace pq {

namespace {

// Drawn in design units; the switch is as large as the interface size
// makes it.
constexpr qreal kWidth = 38;
constexpr qreal kHeight = 18;
constexpr qreal kOffX = 1;
// kOnX is 19: the 18-wide thumb ends one unit before the right edge, as kOffX leaves one unit on
// the left.
constexpr qreal kOnX = kWidth - 18 - 1;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(int(kWidth), int(kHeight));
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(50);
    slide_->setEasingCurve(QEasingCurve::Linear);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& x) {
        thumbX_ = x.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::slideThumb);
}

void ToggleSwitch::slideThumb(bool on)
{
    slide_->stop();
    const qreal target = on ? kOnX : kOffX;
    // A hidden switch skips the animation and places the thumb at once, so it appears in place
    // when shown.
    if (!isVisible()) {
        thumbX_ = target;
        return;
    }
    slide_->setStartValue(thumbX_);
    slide_->setEndValue(target);
    slide_->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = CurrentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / kWidth, height() / kHeight);
    if (!isEnabled())
        p.setOpacity(0.4);
    const bool on = isChecked();
    // The fills change at once; only the thumb slides.
    if (slide_->state() != QAbstractAnimation::Running)
        thumbX_ = on ? kOnX : kOffX;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? palette.accent : ThemedColor(QColor(255, 255, 255, 0x2E)));
    p.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
    p.setBrush(on ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
    p.drawEllipse(QRectF(thumbX_, 1, 18, 16));
}

} // namespace pq
