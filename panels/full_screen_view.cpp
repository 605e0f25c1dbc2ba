/*
 * A frameless, application-modal window that shows one image centred on white, fitted inside a
 * margin, with a soft drop shadow. A click or a non-repeated key release closes it. The scaled
 * picture and its shadow are built on paint for the current size and device pixel ratio, and
 * reused until either changes. If scaling fails, the painter draws the original image scaled
 * instead.
 */
#include "panels/full_screen_view.h"

#include "gfx/filters.h"
#include "gfx/resample.h"
#include "platform/numeric.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

// The drop shadow: offset (0, 15), sigma 20, black at alpha 0x60.
constexpr double kShadowOffset = 15.0;
constexpr double kShadowSigma = 20.0;
const QColor kShadowColor(0, 0, 0, 0x60);

} // namespace

FullScreenViewer::FullScreenViewer(QWidget* owner, const gfx::Image& image)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), image_(image)
{
    setObjectName(QStringLiteral("fullScreenViewer"));
    // close() deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // paintEvent fills the whole rectangle white, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRectF FullScreenViewer::imageRect() const
{
    if (image_.isNull() || image_.width() <= 0 || image_.height() <= 0)
        return {};
    const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Fit scale: an area of 1800x1000 and an image of 3600x1000 give min(0.5, 1.0) = 0.5, so
    // 1800x500. Margins larger than the window make s zero or less, and !(s > 0) also rejects NaN.
    const double s = std::min(area.width() / image_.width(), area.height() / image_.height());
    if (!(s > 0))
        return {};
    const QSizeF size(image_.width() * s, image_.height() * s);
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void FullScreenViewer::preparePicture()
{
    const double dpr = devicePixelRatioF();
    // Both images are cleared before rebuilding, so a failed step leaves them null and the
    // fallback draw is used.
    if (preparedFor_ == size() && preparedScale_ == dpr)
        return;
    preparedFor_ = size();
    preparedScale_ = dpr;
    picture_ = QImage();
    shadow_ = QImage();
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    // At dpr 2, 1800x500 becomes 3600x1000 device pixels, never below 1.
    const int width = std::max(1, platform::Round(target.width() * dpr));
    const int height = std::max(1, platform::Round(target.height() * dpr));
    const gfx::Image scaled = gfx::Resize(image_, width, height, gfx::Sampling::CatmullRom);
    if (scaled.isNull())
        return;
    picture_ = scaled.toQImage();
    picture_.setDevicePixelRatio(dpr);

    // The shadow reaches three sigmas beyond the picture, below by the
    // offset as well.
    const int reach = int(std::ceil((3 * kShadowSigma + kShadowOffset) * dpr));
    QImage padded(width + 2 * reach, height + 2 * reach, gfx::kPixelFormat);
    if (padded.isNull())
        return;
    padded.fill(Qt::transparent);
    {
        QPainter p(&padded);
        // Source mode copies the pixels, alpha included, into the transparent padding.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(reach, reach), scaled.qimage());
    }
    const gfx::Image shadow = gfx::DropShadow(gfx::Image::adopt(std::move(padded)), 0, float(kShadowOffset * dpr),
                                              float(kShadowSigma * dpr), float(kShadowSigma * dpr), kShadowColor, true);
    if (shadow.isNull())
        return;
    shadow_ = shadow.toQImage();
    shadow_.setDevicePixelRatio(dpr);
    // The offset is in logical pixels because the images carry their dpr.
    shadowOffset_ = QPointF(reach, reach) / dpr;
}

void FullScreenViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    preparePicture();
    if (picture_.isNull()) {
        // Without memory for the scaled picture: drawn scaled as it is.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_.qimage(), QRectF(image_.rect()));
        return;
    }
    if (!shadow_.isNull())
        p.drawImage(target.topLeft() - shadowOffset_, shadow_);
    p.drawImage(target.topLeft(), picture_);
}

void FullScreenViewer::mousePressEvent(QMouseEvent* event)
{
    // Only a press this window received lets a release close it.
    pressedInside_ = true;
    event->accept();
}

void FullScreenViewer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (pressedInside_)
        close();
}

void FullScreenViewer::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeats are ignored; the first real key release closes the window.
    if (event->isAutoRepeat())
        return;
    close();
}

} // namespace pq
