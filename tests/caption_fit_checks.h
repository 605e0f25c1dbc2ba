#pragma once

// Looks at a shown widget tree as a user would read it: every caption must
// fit its control (or scroll there as a marquee) and every text must stand
// out from what lies behind it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace fitcheck {

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
inline constexpr double kLeastContrast = 4.5;

// In `area` of a picture: the colour most pixels have, nearly equal
// colours counted as one (what lies behind the text), and the ratio of the
// pixel that stands out most from it.
struct AreaContrast {
    QColor background;
    QColor text;
    double ratio = 21;
};
AreaContrast MeasureContrast(const QImage& shot, const QRect& area);

// How a control shows its caption, and whether that is whole.
struct CaptionFit {
    bool hasCaption = false;
    QString text;
    // The room and the width of the text, in pixels.
    double room = 0;
    double width = 0;
    bool fits = true;
    // The caption is wider but scrolls as a marquee.
    bool scrolls = false;
    // Where the text is drawn, in the control's coordinates.
    QRect textArea;
};
CaptionFit FitOf(const QWidget* control);

// Walks the visible tree under `top` (a window, or a part of one) and
// describes every caption that is cut, and every text whose contrast with
// its background in `shot` (a picture of `top`) is below the least: labels,
// buttons, fields, list rows and menu entries. A control switched off, or
// any with a null `shot`, is not measured for contrast. Captions are
// measured against what lies beside them too: a caption's text must not
// run into a control of the same parent, nothing may lie beyond the right
// edge of a view that does not scroll sideways, no picture may be larger
// than its label, and a caption the fitting shrank must need it. Each line
// names the control.
QStringList CheckTree(QWidget* top, const QImage& shot);

// Walks what a user must reach of a shown window or part of one: the
// window must lie inside the available area of one of `screens` (the one
// that holds most of it), and every control under `top` whole inside the
// panels and the window it lies in, unless a scrolling view holds it or
// it scrolls as a marquee. Each line names the window or control and says
// what lies outside.
QStringList CheckPlacement(QWidget* top, const QList<QRect>& screens);

// The controls under `root` (itself included) a user sees: shown, and
// not scrolled out of their view.
QList<const QWidget*> ShownControls(const QWidget* root);

// A part floating over a window (a magnifier, a panel placed in code): it
// must lie whole inside the window and cover none of `leftInView`, each
// taken as far as it shows. Each line names the part and what it covers.
QStringList CheckFloating(const QWidget* part, const QList<const QWidget*>& leftInView);

} // namespace fitcheck
