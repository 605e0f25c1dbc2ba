/*
 * Builds the frameless window's title bar: a centred status line, a sun or moon button that offers
 * the other theme, and minimise, maximise and close buttons whose clicks are re-emitted as the
 * bar's own signals. A press on the bar starts a system move, and a double-click asks for
 * maximise. updateProgressBar draws a run's progress as a bar whose width is animated, with a
 * percentage label that fades in and rides at its end; an out-of-range value hides both. The three
 * animations are kept in QPointers so that each new step stops the one of its kind still running.
 */
#include "app/title_bar.h"

#include "app/window_geometry.h"
#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/widgets/icon_button.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QThread>
#include <QWindow>

namespace pq {
namespace {

// A window button: its icon in the mode's text colour, white on the
// given fill under the mouse.
IconButton* WindowButton(const QString& name, const QString& icon, const ModeColor& hoverFill, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    // 46 x 34 fills the bar's fixed 34-unit height, and 46 is the width setMaximized uses to place
    // the close button.
    button->setFixedSize(46, 34);
    button->setIconPixelSize(16);
    button->setStrokeWidth(1.6);
    button->setRadius(0);
    button->setCursor(Qt::ArrowCursor);
    button->setIconColor(QColor(0xD5, 0xD5, 0xD5));
    button->setHoverFill(hoverFill);
    button->setHoverColor(ModeColor{Qt::white, Qt::white});
    return button;
}

// A theme button: a borderless 34 x 34 icon with a tooltip, whose colours are set later by
// updateThemeIcons to follow the mode.
IconButton* ThemeButton(const QString& name, const QString& icon, const QString& hint, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setFixedSize(34, 34);
    button->setIconPixelSize(18);
    button->setHoverFill(Qt::transparent);
    // Dimmed at rest, full under the mouse.
    button->setRestOpacity(0.7);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    return button;
}

QPropertyAnimation* Animate(QObject* target, const QByteArray& property, const QVariant& to, int ms, QObject* owner)
{
    // Only an end value is given, so the animation starts from the property's current value; this
    // lets a stopped animation's successor carry on from wherever the widget was left.
    auto* animation = new QPropertyAnimation(target, property, owner);
    animation->setDuration(ms);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// Stopping an animation started with DeleteWhenStopped also disposes of it; the pointer is cleared
// so that the caller's next Animate owns the slot alone.
void Stop(QPointer<QPropertyAnimation>& animation)
{
    if (animation)
        animation->stop();
    animation = nullptr;
}

} // namespace

ProgressBarColors TitleProgressColors(ThemeMode mode)
{
    // Light mode gets a dark slate bar with white text; any other mode gets a white bar at alpha
    // 204 (80 %) with dark text.
    if (mode == ThemeMode::Light)
        return {QColor(0x31, 0x41, 0x58), QColor(Qt::white)};
    return {QColor(255, 255, 255, 204), QColor(0x2A, 0x37, 0x44)};
}

TitleBar::TitleBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The run's progress: a rounded bar growing from the left, with the
    // percentage riding at its end. Hidden between runs.
    progressBar_ = new QWidget(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setAttribute(Qt::WA_StyledBackground);
    // The bar starts with zero width at x 12; only its width is animated, its position and 25-unit
    // height stay fixed.
    progressBar_->setGeometry(12, 5, 0, 25);
    progressBar_->hide();
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("progressLabel"));
    progressLabel_->setFont(InterfaceFont(13, QFont::DemiBold));
    progressLabel_->setAlignment(Qt::AlignCenter);
    // The label shares the bar's y and height, so the labelY computed in updateProgressBar comes
    // out as the bar's own y, 5.
    progressLabel_->setGeometry(12, 5, 60, 25);
    progressLabel_->hide();
    updateProgressColors();

    row->addSpacing(16);
    row->addStretch(1);
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("debugLabel"));
    statusLine_->setFont(InterfaceFont(14));
    statusLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(statusLine_);
    row->addStretch(1);

    lightButton_ = ThemeButton(QStringLiteral("lightThemeButton"), QStringLiteral("sun"),
                               QStringLiteral("Switch to light mode"), this);
    darkButton_ = ThemeButton(QStringLiteral("darkThemeButton"), QStringLiteral("moon"),
                              QStringLiteral("Switch to dark mode"), this);
    // Only one theme button shows at a time; updateThemeIcons below picks which, so hiding the
    // moon here is overridden at once.
    darkButton_->hide();
    row->addWidget(lightButton_);
    row->addWidget(darkButton_);
    row->addSpacing(8);

    const ModeColor sizeHover{QColor(0x7E, 0x7D, 0x83), QColor(0x94, 0xA3, 0xB8)};
    auto* minimizeButton = WindowButton(QStringLiteral("minimizeButton"), QStringLiteral("winmin"), sizeHover, this);
    maximizeButton_ = WindowButton(QStringLiteral("maximizeButton"), QStringLiteral("winmax"), sizeHover, this);
    const QColor closeRed(0xFF, 0x03, 0x03);
    closeButton_ =
        WindowButton(QStringLiteral("closeWindowButton"), QStringLiteral("winclose"), ModeColor{closeRed, closeRed}, this);
    closeButton_->setCursor(Qt::PointingHandCursor);
    row->addWidget(minimizeButton);
    row->addWidget(maximizeButton_);
    row->addWidget(closeButton_);

    connect(minimizeButton, &QAbstractButton::clicked, this, &TitleBar::minimizeClicked);
    connect(maximizeButton_, &QAbstractButton::clicked, this, &TitleBar::maximizeClicked);
    connect(closeButton_, &QAbstractButton::clicked, this, &TitleBar::closeClicked);
    // A right-button release on close asks for a reset instead of a close.
    connect(closeButton_, &IconButton::rightReleased, this, &TitleBar::resetRequested);
    for (IconButton* icon : {lightButton_, darkButton_})
        connect(icon, &QAbstractButton::clicked, this, &TitleBar::themeToggleClicked);
    updateThemeIcons();
}

void TitleBar::setMaximized(bool maximized)
{
    maximized_ = maximized;
    // The window buttons sit 5 units from the right edge, flush with it
    // when the system maximised the window.
    const int widthUnits = platform::Round(ToUnits(width()));
    // The flag passed in sets the icon and the drag rule, but the layout asks the window itself
    // whether it is maximised. The right margin is the width left past the close button's 46
    // units; e.g. a 1000-unit bar with places.close at 949 leaves 5. The margin is computed from
    // the current width, so it needs recomputing when the width changes.
    const WindowButtonPlaces places = LayoutWindowButtons(widthUnits, 46, window()->isMaximized());
    layout()->setContentsMargins(0, 0, Units(widthUnits - 46 - places.close), 0);
    maximizeButton_->setIconName(maximized ? QStringLiteral("winrestore") : QStringLiteral("winmax"));
}

void TitleBar::updateThemeIcons()
{
    // The button offered is the other mode: in light mode the moon (switch to dark) shows,
    // otherwise the sun.
    const bool light = gThemeMode == ThemeMode::Light;
    lightButton_->setVisible(!light);
    darkButton_->setVisible(light);
    // The text colour of the mode, so that the icon reads on the title bar
    // in both modes.
    const QColor color = ThemedTextColor(QColor(0xD5, 0xD5, 0xD5));
    for (IconButton* icon : {lightButton_, darkButton_}) {
        icon->setIconColor(color);
        icon->setHoverColor(color);
    }
}

void TitleBar::updateProgressColors()
{
    const ProgressBarColors colors = TitleProgressColors(gThemeMode);
    SetDesignStyleSheet(progressBar_,
                        QStringLiteral("#progressBar { background: %1; border-radius: 12px; }").arg(CssColor(colors.bar)));
    SetDesignStyleSheet(progressLabel_, QStringLiteral("#progressLabel { color: %1; }").arg(CssColor(colors.text)));
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    // When maximised, or before the window has a native handle, a left press falls through to the
    // default handling, so the window does not move.
    if (event->button() == Qt::LeftButton && !maximized_ && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent*)
{
    // Any mouse button's double-click asks for the maximise toggle.
    emit maximizeClicked();
}

void TitleBar::updateProgressBar(int value)
{
    // Calls from another thread are re-posted as queued calls to the bar's thread, so the widgets
    // are only touched there and values arrive in the order posted.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, value] { updateProgressBar(value); }, Qt::QueuedConnection);
        return;
    }
    // The hook, when set and true, drops the update entirely, including the hide for an
    // out-of-range value.
    if (ignoreProgress && ignoreProgress())
        return;
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(progressLabel_->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(progressLabel_);
        progressLabel_->setGraphicsEffect(fade);
    }

    // An out-of-range value such as -1 ends the run: everything stops and hides, and shownValue_
    // becomes -1 so that a following 0 is not skipped as a repeat.
    if (value < 0 || value > 100) {
        Stop(widthAnimation_);
        Stop(labelMove_);
        Stop(labelFade_);
        progressBar_->hide();
        progressBar_->resize(0, progressBar_->height());
        shownValue_ = -1;
        progressLabel_->hide();
        fade->setOpacity(1.0);
        progressLabel_->clear();
        return;
    }
    // A repeated value restarts no animation.
    if (shownValue_ == value)
        return;
    shownValue_ = value;
    if (!progressBar_->isVisible()) {
        progressBar_->resize(0, progressBar_->height());
        progressBar_->show();
    }
    const int available = width();
    // 170 units at the right are kept free of the bar; e.g. a width of 1170 at 40 % gives (1000 *
    // 40) / 100 = 400, and a bar narrower than 170 gives a negative product that the max turns
    // into 0.
    const int target = std::max(0, (available - 170) * value / 100);
    const int labelY = progressBar_->y() + (progressBar_->height() - progressLabel_->height()) / 2;

    // Below 50 units the label hides; e.g. a width of 270 at 40 % gives 40 and no label.
    if (target >= 50) {
        progressLabel_->setText(QString::number(value) + QStringLiteral("%"));
        if (!progressLabel_->isVisible()) {
            // On first appearance the label's right edge is put at the bar's current end, then it
            // fades from 0 to 1 over 1.3 s while moving.
            progressLabel_->move(progressBar_->x() + progressBar_->width() - progressLabel_->width(), labelY);
            fade->setOpacity(0.0);
            progressLabel_->show();
            progressLabel_->raise();
            Stop(labelFade_);
            labelFade_ = Animate(fade, "opacity", 1.0, 1300, this);
        }
        Stop(labelMove_);
        // The label's right edge heads for the bar's target end over 200 ms, the same duration as
        // the width animation below, so both move together.
        labelMove_ =
            Animate(progressLabel_, "pos", QPoint(progressBar_->x() + target - progressLabel_->width(), labelY), 200, this);
    } else {
        Stop(labelMove_);
        progressLabel_->hide();
    }
    Stop(widthAnimation_);
    widthAnimation_ = Animate(progressBar_, "size", QSize(target, progressBar_->height()), 200, this);
}

} // namespace pq
