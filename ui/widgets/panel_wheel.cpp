#include "ui/widgets/panel_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>

namespace pq {
namespace {

bool TakesWheel(const QObject* o)
{
    return qobject_cast<const QAbstractSlider*>(o) || qobject_cast<const QAbstractSpinBox*>(o)
           || qobject_cast<const QComboBox*>(o);
}

// Watches every widget under the panel's content: new children as they
// are polished, wheel events of the controls that take the wheel.
class PanelWheel : public QObject {
public:
    explicit PanelWheel(QAbstractScrollArea* panel) : QObject(panel), panel_(panel) {}

    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        // Spin and combo boxes take the focus from the wheel itself, which
        // would let the first notch through.
        if (TakesWheel(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            watch(child);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            return false;
        }
        if (event->type() != QEvent::Wheel || !TakesWheel(watched) || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        // The panel scrolls instead (its viewport hands the wheel to the
        // scroll bar); at either end the notch is spent.
        QCoreApplication::sendEvent(panel_->viewport(), event);
        event->accept();
        return true;
    }

private:
    QAbstractScrollArea* panel_;
};

} // namespace

void ScrollPanelWithWheel(QAbstractScrollArea* panel)
{
    auto* wheel = new PanelWheel(panel);
    wheel->watch(panel->viewport());
}

} // namespace pq
