#include "ui/dialog_room.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace pq {
namespace {

// Part of the screen's work area a dialog may take.
constexpr double kScreenShare = 0.9;

const QScreen* ScreenOf(const QDialog& dialog)
{
    // A dialog the user moved to another screen stays on it.
    if (dialog.isVisible())
        if (const QScreen* own = QGuiApplication::screenAt(dialog.geometry().center()))
            return own;
    if (const QWidget* parent = dialog.parentWidget())
        return parent->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect DialogRoom(const QDialog& dialog)
{
    const QScreen* screen = ScreenOf(dialog);
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    QRect room(0, 0, int(area.width() * kScreenShare), int(area.height() * kScreenShare));
    room.moveCenter(area.center());
    return room;
}

} // namespace pq
