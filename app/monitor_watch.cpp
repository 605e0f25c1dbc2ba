/*
 * Every half second, finds the display that holds the window, fits that display's work area to an
 * auto-hidden taskbar and lets DecideMonitorTick choose whether to remaximise or shrink the window
 * there. The chosen bounds are then set and logged, and displayChanged is called when the step
 * reports a change of display.
 */
#include "app/monitor_watch.h"

#include "app/work_area.h"
#include "ui/debug_log.h"

#include <QWidget>

namespace pq {

MonitorWatch::MonitorWatch(QWidget& window) : QObject(&window), window_(window)
{
    displays = ToolkitDisplays;
    timer_.setInterval(500);
    // Every failure of a tick is dropped: the next tick tries again.
    connect(&timer_, &QTimer::timeout, this, [this] { GuardedCall("MonitorCheckTimerTimer", [this] { tick(); }); });
    timer_.start();
}

void MonitorWatch::tick()
{
    const std::vector<DisplayInfo> list = displays();
    MonitorTickInput in;
    in.lastIndex = lastIndex_;
    in.window = window_.geometry();
    in.index = DisplayHoldingWindow(list, in.window);
    // A window on no known display is left alone; lastIndex_ keeps its old value.
    if (in.index < 0)
        return;
    in.workArea = AdjustWorkAreaForAutoHideTaskbar(list[size_t(in.index)].workArea, AutoHideTaskbarEdge(), 1);
    // A callback that is not set counts as false.
    in.customMaximized = customMaximized && customMaximized();
    in.moving = moving && moving();
    const MonitorTickStep step = DecideMonitorTick(in);
    // Kept even when no action follows, so that the next tick's input carries it.
    lastIndex_ = step.lastIndex;
    if (step.action != MonitorAction::None) {
        window_.setGeometry(step.bounds);
        DebugLogFmt("MonitorCheck: %s to %dx%d at %d,%d",
                    step.action == MonitorAction::Remaximize ? "maximised" : "shrunk", step.bounds.width(),
                    step.bounds.height(), step.bounds.left(), step.bounds.top());
    }
    if (step.monitorChanged && displayChanged)
        displayChanged();
}

} // namespace pq
