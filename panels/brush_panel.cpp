/*
 * A draggable, translucent box of size, softness and opacity sliders that drives a brush canvas
 * placed in the main view. Size and softness rebuild the mask's brush through buildStamp, while
 * opacity is only read back through opacityValue. The canvas gets callbacks: it paints only while
 * no stroke is being applied, sees whether the box is being dragged, and on a stroke release puts
 * the panel into the applying state before strokeReleased goes out. resetMask clears the mask and
 * leaves that state. initialize binds the mask to an image size and view, then places the box.
 */
#include "panels/brush_panel.h"

#include "panels/brush_canvas.h"
#include "ui/widgets/panel_close_button.h"
#include "ui/debug_log.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>

namespace pq {
namespace {

// The range starts at 0; the caller sets the value.
QSlider* Slider(QWidget* parent, const char* name, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, maximum);
    return slider;
}

} // namespace

BrushPanel::BrushPanel(QWidget* mainCanvas, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("manualBrushPanel"));
    setFixedSize(kBoxWidth, kBoxHeight);
    setCursor(Qt::SizeAllCursor);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 30, 18, 14);
    grid->setHorizontalSpacing(12);
    const auto label = [this](const char* text) {
        auto* l = new QLabel(Translate(QString::fromLatin1(text)), this);
        l->setStyleSheet(QStringLiteral("color: white;"));
        // The box is translucent: semi-bold strokes keep the captions at
        // 4.5:1 down to the smallest interface size.
        l->setFont(InterfaceFont(13, QFont::DemiBold));
        return l;
    };
    sizeSlider_ = Slider(this, "brushSizeSlider", 500);
    softnessSlider_ = Slider(this, "brushSoftnessSlider", 100);
    opacitySlider_ = Slider(this, "brushOpacitySlider", 100);
    grid->addWidget(label("Size"), 0, 0);
    grid->addWidget(sizeSlider_, 0, 1);
    grid->addWidget(label("Softness"), 1, 0);
    grid->addWidget(softnessSlider_, 1, 1);
    grid->addWidget(label("Opacity"), 2, 0);
    grid->addWidget(opacitySlider_, 2, 1);
    // The box shows a move cursor for dragging, so the sliders take the arrow back.
    for (QSlider* s : {sizeSlider_, softnessSlider_, opacitySlider_})
        s->setCursor(Qt::ArrowCursor);
    // These values are set before the valueChanged connections below, so they rebuild nothing; the
    // single buildStamp at the end of the constructor covers them.
    sizeSlider_->setValue(100);
    softnessSlider_->setValue(50);
    opacitySlider_->setValue(100);

    closeButton_ = new PanelCloseButton(this);
    closeButton_->setObjectName(QStringLiteral("brushCloseButton"));
    closeButton_->setCursor(Qt::ArrowCursor);
    // Placed by hand, outside the grid; the grid's top margin of 30 keeps the sliders clear of it.
    closeButton_->move(kBoxWidth - 26 - 8, 6);
    connect(closeButton_, &PanelCloseButton::clicked, this, &BrushPanel::closeClicked);

    // Only size and softness shape the stamp; opacity is read through opacityValue.
    connect(sizeSlider_, &QSlider::valueChanged, this, [this] { buildStamp(); });
    connect(softnessSlider_, &QSlider::valueChanged, this, [this] { buildStamp(); });

    // The canvas is parented to the main view, not to the panel, so the destructor deletes it
    // explicitly.
    canvas_ = new BrushCanvas(mask_, mainCanvas);
    // No painting from a stroke's release until setApplying(false), which resetMask does.
    canvas_->mayPaint = [this] { return !applying_; };
    canvas_->controlsDragging = [this] { return dragging_; };
    // Hovering the canvas dims the box to 0.8; entering the box restores 1.0.
    canvas_->entered = [this] { setBoxOpacity(0.8); };
    // The applying state is set before the signal, so listeners already see painting blocked.
    canvas_->strokeReleased = [this] {
        setApplying(true);
        emit strokeReleased();
    };
    setBoxOpacity(0.8);
    buildStamp();
    canvas_->show();
}

BrushPanel::~BrushPanel()
{
    // The closing callback runs first, while the panel and its canvas are still whole.
    if (closing)
        GuardedCall("closing", [this] { closing(*this); });
    // The canvas lives in the main view; it goes with the panel.
    delete canvas_.data();
}

void BrushPanel::buildStamp()
{
    // Size passes as is (0..500); softness maps 0..100 to 0..1, so 50 gives 0.5.
    mask_.setBrush(float(sizeSlider_->value()), softnessSlider_->value() / 100.0f);
    if (canvas_)
        canvas_->update();
}

void BrushPanel::setBoxOpacity(double opacity)
{
    // The existing opacity effect is reused, so repeated calls never stack effects.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void BrushPanel::initialize(QSize imageSize, const BrushView& view, QPointF controlsPos)
{
    controlsPos_ = controlsPos;
    mask_.setView(view);
    // The view reaches the mask before it is bound to the image size; the stamp is then rebuilt
    // for that binding.
    mask_.bind(imageSize);
    buildStamp();
    if (canvas_)
        canvas_->updatePan(view);
    repositionControls();
}

void BrushPanel::resetMask()
{
    mask_.reset();
    setApplying(false);
    if (canvas_)
        canvas_->update();
}

void BrushPanel::setApplying(bool on)
{
    // applyingChanged fires only on a real change, so a second release while applying emits
    // nothing.
    if (applying_ == on)
        return;
    applying_ = on;
    emit applyingChanged(on);
}

void BrushPanel::repositionControls()
{
    QPoint at;
    // A stored position with neither coordinate above 0 counts as unset. A box dragged to (0, 0)
    // therefore falls back to 20 pixels from the parent's left and bottom edges.
    if (controlsPos_.x() > 0 || controlsPos_.y() > 0) {
        at = controlsPos_.toPoint();
    } else {
        // Without a parent, the height kBoxHeight + 40 puts the box at y 20.
        const int h = parentWidget() ? parentWidget()->height() : kBoxHeight + 40;
        at = QPoint(20, h - kBoxHeight - 20);
    }
    move(at);
    raise();
}

void BrushPanel::updatePan(const BrushView& view)
{
    if (canvas_)
        canvas_->updatePan(view);
}

void BrushPanel::setSliders(int size, int softness, int opacity)
{
    sizeSlider_->setValue(size);
    softnessSlider_->setValue(softness);
    opacitySlider_->setValue(opacity);
}

int BrushPanel::sizeValue() const
{
    return sizeSlider_->value();
}

int BrushPanel::softnessValue() const
{
    return softnessSlider_->value();
}

int BrushPanel::opacityValue() const
{
    return opacitySlider_->value();
}

void BrushPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drag is measured from the box position and the global mouse position at the press, so
    // moving the box does not skew the delta.
    dragging_ = true;
    dragStartBox_ = pos();
    dragStartMouse_ = event->globalPosition();
    setBoxOpacity(0.8);
}

void BrushPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    // Both axes are clamped so the box stays inside its parent. With a parent 800 wide and a box
    // 300 wide, x stays in [0, 500]; a parent narrower than the box pins x to 0. Without a parent,
    // only the lower bound applies.
    const QPointF to = dragStartBox_ + (event->globalPosition() - dragStartMouse_);
    const QWidget* area = parentWidget();
    const double maxX = area ? std::max(0, area->width() - width()) : to.x();
    const double maxY = area ? std::max(0, area->height() - height()) : to.y();
    move(QPointF(std::clamp(to.x(), 0.0, maxX), std::clamp(to.y(), 0.0, maxY)).toPoint());
}

void BrushPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    // The dragged position is kept for the next repositionControls.
    controlsPos_ = pos();
}

void BrushPanel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setBoxOpacity(1.0);
}

void BrushPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ThemedColor(0xFF314158)));
    // Inset by 1 pixel so the antialiased edge is not clipped; the corners outside stay
    // transparent.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
}

} // namespace pq
