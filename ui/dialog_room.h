#pragma once

#include <QRect>

class QDialog;

namespace pq {

// The part of its screen's work area a dialog may take, around the
// middle: the screen it shows on, or before it shows its parent's; empty
// without a screen.
QRect DialogRoom(const QDialog& dialog);

} // namespace pq
