#include "ui/paint_memory_guard.h"

#include <QBackingStore>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QWidget>

namespace pq {

PaintMemoryGuard::PaintMemoryGuard(QWidget& window) : QObject(&window), window_(window)
{
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { retry(); });
    window_.installEventFilter(this);
}

bool PaintMemoryGuard::hasPicture() const
{
    if (pictureForTests)
        return pictureForTests();
    QBackingStore* store = window_.backingStore();
    if (!store)
        return true;
    QPaintDevice* device = store->paintDevice();
    return device && device->paintEngine();
}

bool PaintMemoryGuard::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints before its children: their effects can still be
    // switched off for this paint.
    // Each paint without a picture switches off what came on since the last.
    if (watched == &window_ && event->type() == QEvent::Paint) {
        const bool picture = hasPicture();
        if (!picture)
            starve();
        else if (starved_)
            recover();
    }
    return QObject::eventFilter(watched, event);
}

void PaintMemoryGuard::starve()
{
    for (QWidget* widget : window_.findChildren<QWidget*>())
        if (QGraphicsEffect* effect = widget->graphicsEffect(); effect && effect->isEnabled()) {
            effect->setEnabled(false);
            switchedOff_.emplace_back(effect);
        }
    if (!starved_)
        retryTimer_.start();
    starved_ = true;
}

void PaintMemoryGuard::recover()
{
    starved_ = false;
    retryTimer_.stop();
    for (const QPointer<QGraphicsEffect>& effect : switchedOff_)
        if (effect)
            effect->setEnabled(true);
    switchedOff_.clear();
}

void PaintMemoryGuard::retry()
{
    if (!starved_)
        return;
    QBackingStore* store = window_.backingStore();
    if (!store || (store->size() == window_.size() && hasPicture())) {
        recover();
        return;
    }
    // A store of another size is made anew for the window's next paint.
    store->resize(QSize(1, 1));
    window_.update();
}

} // namespace pq
