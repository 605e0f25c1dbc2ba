/*
 * Shows the full logo or the mark alone, choosing again on each resize by whether the label is as
 * wide as the full logo's logical width.
 */
#include "app/logo_label.h"

#include <cmath>

namespace pq {
namespace {

QSize LogicalSize(const QPixmap& pixmap)
{
    // Rounded up, so a pixmap 27.5 units wide asks for 28.
    const QSizeF size = pixmap.deviceIndependentSize();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

} // namespace

void LogoLabel::setLogos(const QPixmap& withName, const QPixmap& markOnly)
{
    withName_ = withName;
    markOnly_ = markOnly;
    updateGeometry();
    showFitting();
}

QSize LogoLabel::sizeHint() const
{
    return LogicalSize(withName_);
}

QSize LogoLabel::minimumSizeHint() const
{
    return LogicalSize(markOnly_);
}

void LogoLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

void LogoLabel::showFitting()
{
    const QPixmap& shown = width() >= sizeHint().width() ? withName_ : markOnly_;
    // Comparing cache keys avoids setting the same pixmap again on every resize.
    if (pixmap().cacheKey() != shown.cacheKey())
        setPixmap(shown);
}

} // namespace pq
