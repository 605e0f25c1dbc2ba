#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace pq {

// The program's application object. An exception that leaves the handler
// of an event stops there: the toolkit cannot carry it through its event
// loop, and once the window is up it must not end the program with the
// picture unsaved. It is written to stderr and, through tellUser, shown in
// a box after the event, one box at a time.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the user why an event failed; the window sets it.
    std::function<void(const QString& text)> tellUser;

private:
    void reportFailure(const char* what, bool outOfMemory) noexcept;

    bool telling_ = false; // a box is on its way or showing
};

// What the user is told of an event that failed: that memory ran short, or
// the error's own words.
QString EventFailureText(bool outOfMemory, const QString& what);

} // namespace pq
