/*
 * Keeps a floating child widget beneath each sibling shown after it, and tells whether such a
 * sibling covers it. A sibling floats when it is not a window and no layout of the parent, at any
 * depth, holds it. The filter object is a child of the floating widget. It watches the parent for
 * added children and each widget sibling for Show events. When the program shows a sibling while
 * the floating widget is visible, that sibling is restacked just above the floating one. Stacking
 * follows the parent's children() order, where later entries lie higher.
 */
#include "ui/later_siblings_above.h"

#include <QChildEvent>
#include <QLayout>
#include <QWidget>

namespace pq {
namespace {

// Recurses into nested layouts, so a widget placed by an inner box layout still counts as laid
// out. Spacer items have neither a widget nor a layout and are passed over.
bool InLayout(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (const QLayout* inner = item->layout(); inner && InLayout(inner, widget))
            return true;
    }
    return false;
}

// With no layout on the parent, every child that is not a window floats.
bool Floating(const QWidget* parent, const QWidget* sibling)
{
    return !sibling->isWindow() && !(parent->layout() && InLayout(parent->layout(), sibling));
}

} // namespace

// Only children after the floating widget in the parent's order lie above it, so only those are
// checked. A null, parentless or hidden widget gives false. Both geometries are in the parent's
// coordinates and compare directly: a floating widget at (0,0) sized 100x100 and a later sibling
// at (90,90) sized 20x20 intersect, giving true. Laid-out siblings never count.
bool CoveredBySibling(const QWidget* floating)
{
    const QWidget* parent = floating ? floating->parentWidget() : nullptr;
    if (!parent || !floating->isVisible())
        return false;
    const QObjectList& order = parent->children();
    for (qsizetype i = order.indexOf(const_cast<QWidget*>(floating)) + 1; i < order.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(order.at(i));
        if (above && above->isVisible() && Floating(parent, above) && above->geometry().intersects(floating->geometry()))
            return true;
    }
    return false;
}

// A null floating_ makes eventFilter return at once. Siblings already present are watched here;
// later ones are watched from ChildAdded. A widget with no parent at construction gets no
// watching, and a later change of parent is not followed.
LaterSiblingsAbove::LaterSiblingsAbove(QWidget* floating) : QObject(floating), floating_(floating)
{
    QWidget* parent = floating->parentWidget();
    if (!parent)
        return;
    parent->installEventFilter(this);
    for (QObject* child : parent->children())
        watch(child);
}

// The floating widget itself is skipped, so showing it never restacks it against itself;
// non-widget children get no filter.
void LaterSiblingsAbove::watch(QObject* sibling)
{
    if (sibling != floating_ && sibling->isWidgetType())
        sibling->installEventFilter(this);
}

// Every path returns false, so watched objects still receive all their events; the filter only
// restacks.
bool LaterSiblingsAbove::eventFilter(QObject* watched, QEvent* event)
{
    if (!floating_)
        return false;
    QWidget* parent = floating_->parentWidget();
    // ChildAdded on the parent is what brings siblings created after construction under watch.
    if (watched == parent) {
        if (event->type() == QEvent::ChildAdded)
            watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    // A window shown again brings its children back as they lay: only a
    // sibling the program shows is one opened.
    if (event->type() == QEvent::Show && !event->spontaneous() && floating_->isVisible()
        && watched->parent() == parent)
        liftAbove(static_cast<QWidget*>(watched));
    // A watched sibling whose parent has since changed fails the parent test above, so it is never
    // restacked here.
    return false;
}

// Example with order [A, F, B], where F is the floating widget: when A is shown, the first
// non-window after F is B, and A.stackUnder(B) gives [F, A, B]. A is now directly above F and
// still below B.
void LaterSiblingsAbove::liftAbove(QWidget* sibling)
{
    QWidget* parent = floating_->parentWidget();
    if (!Floating(parent, sibling))
        return;
    const QObjectList& order = parent->children();
    const qsizetype own = order.indexOf(floating_.data());
    // A sibling already later in the order already lies above, so nothing moves.
    if (order.indexOf(sibling) > own)
        return;
    // Directly above it: beneath what already lay above it.
    for (qsizetype i = own + 1; i < order.size(); ++i) {
        auto* above = qobject_cast<QWidget*>(order.at(i));
        // Windows are skipped because they do not take part in the stacking of child widgets.
        if (above && !above->isWindow()) {
            sibling->stackUnder(above);
            return;
        }
    }
    // Nothing but windows lies above the floating widget, so the sibling goes to the top.
    sibling->raise();
}

} // namespace pq
