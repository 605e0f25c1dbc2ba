#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace pq {

// A button caption too long for one line is broken at word boundaries and
// its lines centred.

// Marks a push button or an icon button as drawing its caption wrapped;
// other buttons (check boxes, tool buttons) keep one line. Whether the
// button now draws it wrapped.
bool SetCaptionWrapped(QAbstractButton* button);
bool IsCaptionWrapped(const QWidget* button);

// The lines `text` breaks into at word boundaries in `width`, as the
// toolkit's word wrap breaks them; a word wider than `width` stays whole.
QStringList WrappedLines(const QString& text, const QFont& font, qreal width);

// Where a push button draws its wrapped caption: the room the caption
// fitting measures it in, 4 pixels in from the sides and 2 from top and
// bottom, whatever padding the style keeps for a caption on one line.
QRect WrappedCaptionRoom(const QAbstractButton* button);

} // namespace pq
