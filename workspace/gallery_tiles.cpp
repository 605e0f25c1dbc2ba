/*
 * Draws the gallery's tile, its two-entry context menu and its hover magnifier. A tile paints its
 * thumbnail fitted into a rounded box, marks source tiles with a dot, and turns pointer events
 * into signals; moves are given as a 0 to 1 fraction of the box. The menu pops up above a point
 * and polls the global cursor on a timer, hiding once the cursor leaves its area. An event filter
 * emits setAsResult or setAsSource on a left press on an entry. The magnifier paints what
 * RenderMagnifier makes of its image, spot, theme and clock.
 */
#include "workspace/gallery_tiles.h"

#include "platform/numeric.h"
#include "platform/tick.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/translate.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

QGraphicsDropShadowEffect* Shadow(QWidget* owner, double distance, double directionDegrees, double opacity,
                                  QColor color, double blur)
{
    auto* shadow = new QGraphicsDropShadowEffect(owner);
    // The angle runs clockwise from the right because Qt's y grows downward; at 45 degrees a
    // distance of 3 gives an offset of about 2.12 on each axis.
    const double a = directionDegrees * M_PI / 180.0;
    shadow->setOffset(distance * std::cos(a), distance * std::sin(a));
    color.setAlphaF(opacity);
    shadow->setColor(color);
    shadow->setBlurRadius(blur);
    return shadow;
}

} // namespace

// ---- Tile ----

GalleryTile::GalleryTile(bool isSource, QWidget* parent) : QWidget(parent), isSource_(isSource)
{
    setFixedSize(kRowWidth, kRowHeight);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setGraphicsEffect(Shadow(this, 3, 45, 0.5, Qt::black, 6));
}

void GalleryTile::setThumbnail(const QImage& thumbnail)
{
    thumbnail_ = thumbnail;
    update();
}

QRect GalleryTile::tileRect() const
{
    const double scale = WidgetScale(this);
    // The box is inset on every side by 2 scaled pixels, 4 at scale 2.
    const int margin = platform::Round(2 * scale);
    return QRect(margin, margin, width() - 2 * margin, height() - 2 * margin);
}

void GalleryTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = WidgetScale(this);
    const QRectF box(tileRect());
    QPainterPath clip;
    clip.addRoundedRect(box, 15 * scale, 15 * scale);
    p.setClipPath(clip);
    p.fillRect(box, ThemedColor(QColor::fromRgba(0xFF111827)));
    // A null thumbnail leaves just the filled box.
    if (!thumbnail_.isNull()) {
        // Fitted and centred; the thumbnail holds device pixels.
        const double dpr = thumbnail_.devicePixelRatio();
        const double w = thumbnail_.width() / dpr;
        const double h = thumbnail_.height() / dpr;
        // Fits either way, enlarging too: a 204x102 thumbnail at ratio 2 is 102x51 logical, and in
        // a 98x98 box s = min(0.96, 1.92) = 0.96 gives a 98x49 target centred vertically.
        const double s = std::min(box.width() / w, box.height() / h);
        const QRectF target(box.center().x() - w * s / 2.0, box.center().y() - h * s / 2.0, w * s, h * s);
        p.drawImage(target, thumbnail_);
    }
    // The source dot, 10 scaled pixels wide and centred at the box's top, is drawn unclipped over
    // the thumbnail.
    p.setClipping(false);
    if (isSource_) {
        p.setPen(QPen(Qt::white, std::max(1.0, scale)));
        p.setBrush(QColor::fromRgba(0xFF87CEFA));
        p.drawEllipse(QRectF(box.x() + box.width() / 2.0 - 5.0 * scale, box.y() + 2.0 * scale, 10.0 * scale,
                             10.0 * scale));
    }
}

void GalleryTile::enterEvent(QEnterEvent* event)
{
    emit entered(this);
    QWidget::enterEvent(event);
}

void GalleryTile::leaveEvent(QEvent* event)
{
    emit left(this);
    QWidget::leaveEvent(event);
}

void GalleryTile::mouseMoveEvent(QMouseEvent* event)
{
    const QRect box = tileRect();
    const QPointF at = event->position() - QPointF(box.topLeft());
    // The pointer can be in the margin outside the box, so each fraction is clamped; with a box 98
    // wide at x = 2, a pointer at x = 51 gives 0.5.
    emit moved(this, QPointF(std::clamp(at.x() / box.width(), 0.0, 1.0), std::clamp(at.y() / box.height(), 0.0, 1.0)));
    QWidget::mouseMoveEvent(event);
}

void GalleryTile::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Accepting keeps the press from propagating to parent widgets.
    if (event->button() == Qt::RightButton)
        emit rightPressed(this, event->globalPosition().toPoint());
    else if (event->button() == Qt::LeftButton)
        emit leftPressed(this);
}

// ---- Context menu ----

GalleryContextMenu::GalleryContextMenu(QWidget* parent) : QWidget(parent)
{
    setFixedSize(220, 58);
    setCursor(Qt::ArrowCursor);
    hide();
    setGraphicsEffect(Shadow(this, 4, 315, 0.6, Qt::black, 8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    // The menu filters each entry itself, so hovering and presses reach eventFilter; the label
    // ignores the mouse so the entry receives them.
    const auto makeEntry = [this, column](QLabel*& label) {
        auto* entry = new QWidget(this);
        entry->setFixedHeight(27);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setAttribute(Qt::WA_Hover);
        entry->installEventFilter(this);
        label = new QLabel(entry);
        label->setFont(InterfaceFont(14));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(14, 0, 200, 27);
        column->addWidget(entry);
        return entry;
    };
    setResultEntry = makeEntry(resultLabel_);
    setResultEntry->setObjectName(QStringLiteral("setResultEntry"));
    setSourceEntry = makeEntry(sourceLabel_);
    setSourceEntry->setObjectName(QStringLiteral("setSourceEntry"));
    retranslate();
    // checkMouse reads the cursor only through this function, so it can be replaced.
    cursorPos = [] { return QCursor::pos(); };
    // The cursor is checked every 150 ms while the menu is open.
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &GalleryContextMenu::checkMouse);
}

void GalleryContextMenu::retranslate()
{
    resultLabel_->setText(Translate(QStringLiteral("Set as Result")));
    sourceLabel_->setText(Translate(QStringLiteral("Set as Source")));
    const QString colour = ThemedTextColor(QColor(Qt::white)).name();
    resultLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    sourceLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
}

void GalleryContextMenu::popUp(QPoint pos)
{
    // Retranslating on every popup picks up language and theme changes made since the last one.
    retranslate();
    // The menu opens above the point, with its bottom-left corner there.
    move(pos.x(), pos.y() - height());
    show();
    raise();
    timer_.start();
}

void GalleryContextMenu::dismiss()
{
    timer_.stop();
    hide();
}

void GalleryContextMenu::checkMouse()
{
    // When something else has hidden the menu, the timer stops here.
    if (!isVisible()) {
        timer_.stop();
        return;
    }
    // The menu grown by 6 pixels on each side: at (100,200) and 220x58 the cursor stays accepted
    // for x from 94 to 325 and y from 194 to 263.
    const QRect area = QRect(mapToGlobal(QPoint(0, 0)), size()).adjusted(-6, -6, 6, 6);
    if (!area.contains(cursorPos()))
        dismiss();
}

void GalleryContextMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = 15 * WidgetScale(this);
    p.setPen(QPen(ThemedColor(QColor::fromRgba(0xFF374151)), 1.0));
    p.setBrush(ThemedColor(QColor::fromRgba(0xFF1F2937)));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

bool GalleryContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    auto* entry = qobject_cast<QWidget*>(watched);
    // Events for any other watched object go to the base filter unchanged.
    if (entry != setResultEntry && entry != setSourceEntry)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        entry->setStyleSheet(QStringLiteral("background: %1; border-radius: 13px;")
                                 .arg(ThemedColor(QColor::fromRgba(0xFF374151)).name()));
        // A plain QWidget paints a style-sheet background only with this attribute set.
        entry->setAttribute(Qt::WA_StyledBackground);
        break;
    case QEvent::Leave:
        entry->setStyleSheet(QString());
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The menu hides before the signal fires, and returning true stops the press from
            // going on to the entry.
            dismiss();
            if (entry == setResultEntry)
                emit setAsResult();
            else
                emit setAsSource();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Magnifier ----

GalleryMagnifier::GalleryMagnifier(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kMagnifierSize, kMagnifierSize);
    // The magnifier lets mouse events through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    setGraphicsEffect(Shadow(this, 4, 45, 0.8, QColor::fromRgba(0xFF111827), 8));
    // The clock gives seconds from the millisecond tick and the theme check reads the global mode;
    // both are functions that can be replaced.
    clock = [] { return double(platform::TickMs()) / 1000.0; };
    darkTheme = [] { return gThemeMode == ThemeMode::Dark; };
}

void GalleryMagnifier::setImage(const gfx::Image& image)
{
    image_ = image;
    update();
}

void GalleryMagnifier::setSpot(QPointF spot)
{
    // The spot is a fraction of the image, kept within 0 to 1 on each axis.
    spot_ = QPointF(std::clamp(spot.x(), 0.0, 1.0), std::clamp(spot.y(), 0.0, 1.0));
    update();
}

QImage GalleryMagnifier::render() const
{
    LensLook look;
    // An unset function falls back to the light look and time 0.
    look.darkTheme = darkTheme && darkTheme();
    look.seconds = clock ? clock() : 0.0;
    return RenderMagnifier(image_, spot_, look, size());
}

void GalleryMagnifier::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Each paint renders the lens again at the current time.
    p.drawImage(0, 0, render());
}

} // namespace pq
