#include "ui/paint_memory_guard.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QWidget>

#include <algorithm>

namespace pq {

bool HasPicture(const QWidget& window)
{
    QBackingStore* store = window.backingStore();
    if (!store)
        return true;
    QPaintDevice* device = store->paintDevice();
    return device && device->paintEngine();
}

PaintMemoryGuard::PaintMemoryGuard(QCoreApplication& app) : QObject(&app)
{
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { retry(); });
    app.installEventFilter(this);
}

bool PaintMemoryGuard::hasPicture(const QWidget& window) const
{
    return pictureForTests ? pictureForTests(window) : HasPicture(window);
}

bool PaintMemoryGuard::starved(const QWidget& window) const
{
    return std::any_of(starved_.begin(), starved_.end(), [&](const Starved& s) { return s.window == &window; });
}

PaintMemoryGuard::Starved* PaintMemoryGuard::find(const QWidget& window)
{
    const auto it = std::find_if(starved_.begin(), starved_.end(), [&](const Starved& s) { return s.window == &window; });
    return it == starved_.end() ? nullptr : &*it;
}

bool PaintMemoryGuard::eventFilter(QObject* watched, QEvent* event)
{
    // A window paints before its children: their effects can still be
    // switched off for this paint. Each paint without a picture switches
    // off what came on since the last.
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            if (!hasPicture(*widget))
                starve(*widget);
            else if (find(*widget))
                recover(*widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void PaintMemoryGuard::starve(QWidget& window)
{
    Starved* entry = find(window);
    if (!entry) {
        starved_.push_back({&window, {}});
        entry = &starved_.back();
    }
    // Windows of its own among the children (the script editor, boxes)
    // paint on pictures of their own.
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (QGraphicsEffect* effect = widget->graphicsEffect();
            effect && effect->isEnabled() && widget->window() == &window) {
            effect->setEnabled(false);
            entry->switchedOff.emplace_back(effect);
        }
    if (!retryTimer_.isActive())
        retryTimer_.start();
}

void PaintMemoryGuard::recover(QWidget& window)
{
    const auto it = std::find_if(starved_.begin(), starved_.end(), [&](const Starved& s) { return s.window == &window; });
    if (it == starved_.end())
        return;
    const std::vector<QPointer<QGraphicsEffect>> effects = std::move(it->switchedOff);
    starved_.erase(it);
    for (const QPointer<QGraphicsEffect>& effect : effects)
        if (effect)
            effect->setEnabled(true);
    if (starved_.empty())
        retryTimer_.stop();
}

void PaintMemoryGuard::retry()
{
    // Windows that have gone are forgotten.
    starved_.erase(std::remove_if(starved_.begin(), starved_.end(), [](const Starved& s) { return !s.window; }),
                   starved_.end());
    std::vector<QPointer<QWidget>> windows;
    for (const Starved& s : starved_)
        windows.push_back(s.window);
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        QBackingStore* store = window->backingStore();
        // A hidden window is looked at again at its next paint.
        if (!store || !window->isVisible() || (store->size() == window->size() && hasPicture(*window))) {
            recover(*window);
            continue;
        }
        // A store of another size is made anew for the window's next paint.
        store->resize(QSize(1, 1));
        window->update();
    }
    if (starved_.empty())
        retryTimer_.stop();
}

} // namespace pq
