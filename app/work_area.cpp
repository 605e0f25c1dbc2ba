/*
 * Finds the display a rectangle lies on and pulls a top-level window back inside that display's
 * work area. ToolkitDisplays turns Qt's screen list into DisplayInfo entries, DisplayHoldingWindow
 * picks one of them, and FitIntoWorkArea passes the frame, that work area and a least size to
 * KeepInside.
 */
#include "app/work_area.h"

#include "ui/fit_inside.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pq {

std::vector<DisplayInfo> ToolkitDisplays()
{
    std::vector<DisplayInfo> list;
    for (const QScreen* screen : QGuiApplication::screens())
        list.push_back({screen->geometry(), screen->availableGeometry()});
    return list;
}

QRect WorkAreaHolding(const QRect& rect)
{
    const std::vector<DisplayInfo> displays = ToolkitDisplays();
    const int index = DisplayHoldingWindow(displays, rect);
    // A negative index means no display was found, so the work area comes back empty.
    return index < 0 ? QRect() : displays[size_t(index)].workArea;
}

void FitIntoWorkArea(QWidget& window)
{
    // The frame a window manager draws counts; a frameless window has none.
    const QRect frame = window.frameGeometry();
    const QSize frameExtra = frame.size() - window.size();
    // The least size is a frame size, so it gains the frame's margins: a 400x300 minimum with 8x30
    // of frame gives 408x330.
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint()) + frameExtra;
    const QRect fitted = KeepInside(frame, WorkAreaHolding(frame), least);
    if (fitted == frame)
        return;
    // resize takes the client size, so the frame is taken off again; move places the frame's
    // corner.
    window.resize(fitted.size() - frameExtra);
    window.move(fitted.topLeft());
}

} // namespace pq
