#include "workspace/workspace_layout.h"

#include "ui/fit_inside.h"
#include "ui/interface_scale.h"

#include <QEvent>

#include <algorithm>

namespace pq {
namespace {

// Room kept free around a centred part.
constexpr int kMargin = 10;

} // namespace

WorkspaceLayout::WorkspaceLayout(QWidget* parent) : QWidget(parent) {}

void WorkspaceLayout::setGalleryStrip(QWidget* strip, QWidget* toggle)
{
    strip_ = strip;
    toggle_ = toggle;
    // The strip and the tab change size when the gallery opens or closes.
    strip_->installEventFilter(this);
    toggle_->installEventFilter(this);
    relayout();
}

void WorkspaceLayout::addCentredBox(QWidget* box)
{
    centred_ << box;
    box->installEventFilter(this);
    relayout();
}

void WorkspaceLayout::relayout()
{
    if (viewport_)
        viewport_->setGeometry(rect());
    placeCentred();
    if (dropZone_)
        dropZone_->raise();
    if (dropZone_ || !centred_.isEmpty())
        queueFit();
    if (strip_ && toggle_) {
        const int stripHeight = strip_->height();
        strip_->setGeometry(0, height() - stripHeight, width() - 1, stripHeight);
        toggle_->move(width() - toggle_->width() - 1 - 12, height() - stripHeight - toggle_->height() + 4);
        strip_->raise();
        toggle_->raise();
    }
}

void WorkspaceLayout::placeCentred()
{
    if (dropZone_)
        dropZone_->move((width() - dropZone_->width()) / 2, std::max(0, (height() - dropZone_->height()) / 2 - 20));
    for (QWidget* box : centred_)
        box->move((width() - box->width()) / 2, (height() - box->height()) / 2);
}

void WorkspaceLayout::queueFit()
{
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { fitCentred(); }, Qt::QueuedConnection);
}

void WorkspaceLayout::fitCentred()
{
    fitQueued_ = false;
    const QSize room = size() - QSize(2 * Units(kMargin), 2 * Units(kMargin));
    QList<QWidget*> parts = centred_;
    if (dropZone_)
        parts << dropZone_;
    for (QWidget* part : parts)
        ScaleTreeToFit(part, InterfaceScale(), room);
    placeCentred();
}

void WorkspaceLayout::resizeEvent(QResizeEvent*)
{
    relayout();
}

bool WorkspaceLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched != viewport_)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace pq
