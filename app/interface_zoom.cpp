/*
 * Keeps the interface zoom, a factor held between 0.5 and 1.5, and carries it to the main window,
 * the script editor and panels as they appear. apply stores the zoom and, when asked, saves it as
 * the whole-percent setting "uizoom". It then rescales a visible editor and, only when the main
 * window's scale is off by more than 0.01, runs the beforeRescale and afterRescale hooks around
 * the rescale and the new minimum size. The zoom window is made on the first showWindow and
 * reports through callbacks. closeClicked goes back to the percent and setting recorded at
 * opening.
 */
#include "app/interface_zoom.h"

#include "app/window_geometry.h"
#include "app/zoom_window.h"
#include "platform/numeric.h"
#include "ui/debug_log.h"
#include "ui/interface_scale.h"
#include "ui/settings.h"
#include "ui/translate.h"

#include <QApplication>
#include <QChildEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pq {

InterfaceZoom::InterfaceZoom(QWidget& window, QWidget& host) : QObject(&window), mainWindow_(window), host_(host)
{
    // Filtering the whole application lets eventFilter see the panel host's ChildAdded events and
    // the editor's Show events, whichever object receives them.
    qApp->installEventFilter(this);
}

int InterfaceZoom::percent() const
{
    // Rounded to whole percent, so a zoom of 1.234 reads 123; callers compare and save this
    // integer, not the float.
    return platform::Round(zoom_ * 100.0);
}

void InterfaceZoom::setZoom(float zoom)
{
    // Clamping here covers every caller: 2.0 becomes 1.5 and 0.3 becomes 0.5, and the caption hook
    // gets the text of the clamped value.
    zoom_ = std::clamp(zoom, 0.5f, 1.5f);
    if (captionChanged)
        captionChanged(caption());
}

QString InterfaceZoom::caption() const
{
    return Translate(QStringLiteral("Interface size")) + QStringLiteral(": ") + QString::number(percent())
           + QStringLiteral("%");
}

bool InterfaceZoom::updateScale(QWidget* form)
{
    // A null form stands for the main window.
    QWidget* f = form ? form : &mainWindow_;
    const double target = AppliedScale(zoom_);
    const double current = WidgetScale(f);
    // Scales within 0.01 count as equal, so applying the same zoom again neither lays out anew nor
    // logs; false tells the caller nothing changed.
    if (std::abs(target - current) <= 0.01)
        return false;
    if (f == &mainWindow_) {
        // The main window keeps its size in pixels; its content is laid out
        // anew at the new scale.
        SetInterfaceScale(target);
        ScaleWidgetTree(f, target);
    } else {
        // Another window (the script editor) takes its own size at the new
        // scale as its tree is scaled.
        ScaleWidgetTree(f, target);
    }
    DebugLogFmt("UIScale: %.4f -> %.4f", current, target);
    return true;
}

void InterfaceZoom::apply(float zoom, bool save)
{
    setZoom(zoom);
    if (save)
        SetSetting(QStringLiteral("uizoom"), QString::number(percent()));
    if (!mainWindow_.windowHandle())
        return;
    if (QWidget* editor = scriptEditor ? scriptEditor() : nullptr; editor && editor->isVisible())
        updateScale(editor);
    // The same 0.01 test as in updateScale, made early so that the hooks run only around a rescale
    // that will happen.
    if (std::abs(AppliedScale(zoom_) - WidgetScale(&mainWindow_)) <= 0.01)
        return;
    if (beforeRescale)
        GuardedCall("beforeRescale", [this] { beforeRescale(); });
    updateScale(nullptr);
    // The minimum size depends on the new InterfaceScale, so it must follow the rescale.
    updateMinimumSize();
    if (afterRescale)
        GuardedCall("afterRescale", [this] { afterRescale(); });
}

void InterfaceZoom::updateMinimumSize()
{
    const QScreen* display = mainWindow_.screen();
    if (!display)
        return;
    const QSize minimum = MinimumWindowSize(display->availableGeometry().size(), InterfaceScale());
    if (minimum.isEmpty())
        return;
    mainWindow_.setMinimumSize(minimum);
    DebugLogFmt("MinConstraints: workArea=%dx%d -> minW=%d minH=%d", display->availableGeometry().width(),
                display->availableGeometry().height(), minimum.width(), minimum.height());
}

void InterfaceZoom::menuClick()
{
    if (menuVisible && menuVisible() && closeMenu)
        closeMenu();
    showWindow();
}

ZoomWindow* InterfaceZoom::window() const
{
    return window_;
}

bool InterfaceZoom::windowOpen() const
{
    return window_ && window_->isVisible();
}

void InterfaceZoom::showWindow()
{
    if (!window_) {
        window_ = new ZoomWindow(&host_);
        // A window value of 125 becomes zoom 1.25 and is saved at once.
        window_->applyPercent = [this](int value) { apply(float(value) / 100.0f, true); };
        window_->currentPercent = [this] { return percent(); };
        window_->okClicked = [this] { okClicked(); };
        window_->closeClicked = [this] { closeClicked(); };
        ScaleWidgetTree(window_, InterfaceScale());
    }
    // Recorded for closeClicked, which returns to these values if the zoom has changed since.
    percentAtOpen_ = percent();
    settingAtOpen_ = GetSetting(QStringLiteral("uizoom"), QString());
    window_->open(percent());
}

void InterfaceZoom::okClicked()
{
    if (!window_)
        return;
    window_->applyFromTrackBar();
    // Stopping the timer after the direct apply keeps a pending timed apply from firing once the
    // window is hidden.
    window_->applyTimer().stop();
    window_->hide();
}

void InterfaceZoom::closeClicked()
{
    if (!window_)
        return;
    window_->applyTimer().stop();
    window_->hide();
    // The zoom and the setting found at opening come back; an absent
    // setting stays absent, so an automatic zoom stays automatic.
    if (percent() != percentAtOpen_) {
        apply(float(percentAtOpen_) / 100.0f, false);
        SetSetting(QStringLiteral("uizoom"), settingAtOpen_);
    }
}

void InterfaceZoom::watchForPanels(QWidget* host)
{
    panelHost_ = host;
}

bool InterfaceZoom::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Every branch returns false, so each event still reaches its receiver as usual.
    if (type == QEvent::ChildAdded && watched == panelHost_) {
        // A panel is built in design units; it takes the scale before the
        // host places it.
        if (auto* panel = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            ScaleWidgetTree(panel, InterfaceScale());
        return false;
    }
    if (type == QEvent::Show && scriptEditor && watched->isWidgetType()) {
        QWidget* editor = scriptEditor();
        if (editor && watched == editor)
            GuardedCall("UpdateScaleForCurrentMonitor", [this, editor] { updateScale(editor); });
    }
    return false;
}

} // namespace pq
