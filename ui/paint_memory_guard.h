#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QGraphicsEffect;
class QWidget;

namespace pq {

// Keeps a window alive when its backing store finds no memory for its
// picture. The toolkit then paints on a null picture, which it survives,
// except for a child with a graphics effect (the shadows and fades): that
// one it draws through the picture's paint engine without asking whether
// there is one. While the window paints without a picture, its effects are
// off and the store is asked for its picture again every kRetryMs; once
// it has one, they come back. A child of the window, which it watches.
class PaintMemoryGuard : public QObject {
public:
    static constexpr int kRetryMs = 500;

    explicit PaintMemoryGuard(QWidget& window);

    // Whether the effects are off for want of a picture.
    bool starved() const { return starved_; }
    // Asks the store for the window's picture again (the timer's call).
    void retry();

    // Tests: answers in place of the store whether the window has its
    // picture.
    std::function<bool()> pictureForTests;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasPicture() const;
    void starve();
    void recover();

    QWidget& window_;
    bool starved_ = false;
    std::vector<QPointer<QGraphicsEffect>> switchedOff_;
    QTimer retryTimer_;
};

} // namespace pq
