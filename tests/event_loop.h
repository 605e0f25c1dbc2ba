#pragma once

#include <QAbstractAnimation>
#include <QApplication>
#include <QWidget>
#include <QElapsedTimer>

#include <functional>

namespace testloop {

// Serves the Qt event loop until pred() holds; false after limitMs.
inline bool ProcessUntil(const std::function<bool()>& pred, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Serves the queued calls, then ends every running animation (fades,
// slides) at its last frame, as a user sees the window once it stands.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
                animation->setCurrentTime(animation->totalDuration());
    QApplication::processEvents();
}

} // namespace testloop
