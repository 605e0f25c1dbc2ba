#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace pq {

// Keeps a floating child beneath every sibling shown after it, whether or
// not that sibling raises itself: a menu, popup, window or box opened
// while it shows lies above it, and it stays open beneath. The parent's
// laid-out parts and other windows are left where they are.
class LaterSiblingsAbove : public QObject {
public:
    explicit LaterSiblingsAbove(QWidget* floating);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* sibling);
    void liftAbove(QWidget* sibling);

    QPointer<QWidget> floating_;
};

// Whether a sibling shown over `floating` covers part of it.
bool CoveredBySibling(const QWidget* floating);

} // namespace pq
