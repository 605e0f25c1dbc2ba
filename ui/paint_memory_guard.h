#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QCoreApplication;
class QGraphicsEffect;
class QWidget;

namespace pq {

// Keeps the windows alive when a backing store finds no memory for its
// picture. The toolkit then paints on a null picture, which it survives,
// except for a child with a graphics effect (the shadows and fades): that
// one it draws through the picture's paint engine without asking whether
// there is one. While a window paints without a picture, its effects are
// off and its store is asked for the picture again every kRetryMs; once it
// has one, they come back. Watches every window of the application (the
// main window, the script editor, boxes and floating panels) through an
// event filter on it; a child of the application.
class PaintMemoryGuard : public QObject {
public:
    static constexpr int kRetryMs = 500;

    explicit PaintMemoryGuard(QCoreApplication& app);

    // Whether some window, or this one, has its effects off for want of a
    // picture.
    bool starved() const { return !starved_.empty(); }
    bool starved(const QWidget& window) const;
    // Whether the next try is on its way.
    bool retrying() const { return retryTimer_.isActive(); }
    // Asks the stores for the windows' pictures again (the timer's call).
    void retry();

    // Tests: answers in place of the store whether a window has its
    // picture.
    std::function<bool(const QWidget& window)> pictureForTests;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Starved {
        QPointer<QWidget> window;
        std::vector<QPointer<QGraphicsEffect>> switchedOff;
    };

    bool hasPicture(const QWidget& window) const;
    Starved* find(const QWidget& window);
    void starve(QWidget& window);
    void recover(QWidget& window);

    std::vector<Starved> starved_;
    QTimer retryTimer_;
};

// Whether the window's backing store has a picture to paint on.
bool HasPicture(const QWidget& window);

} // namespace pq
