#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>

#include <functional>

namespace pq {

// The program's application object. An exception that leaves the handler
// of an event stops at the event; where it came from decides what follows.
// A queued call or a timer runs in the event loop's own frames, which
// unwind cleanly: the failure is written to stderr and shown in a box after
// the event (TellAfterEvent), and the program goes on. Any other event
// reached its handler through the widgets' frames, which are built without
// unwinding: the toolkit may be left half-way through a paint or an input
// and cannot be trusted to go on, so the program ends (endProgram). The
// program's own work catches its failures before that (CatchShortOfMemory).
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Whether an exception out of an event of this type, sent to a widget
    // or another object, has unwound only through the event loop's own
    // frames: a queued call, or a timer of an object that is no widget (a
    // widget's timer runs the widget's own code, as a slider's repeat).
    static bool UnwindsCleanly(QEvent::Type type, bool toWidget);

    // Ends the program after a failure the toolkit cannot go on from: the
    // text says what failed. Without it, one line to stderr and exit code
    // 1; the program saves the picture first; tests only record it.
    std::function<void(bool outOfMemory, const QString& what)> endProgram;

private:
    void failed(bool cleanly, const char* what, bool outOfMemory) noexcept;
};

// The line the program ends with: why, then what became of the picture.
QString EndOfProgramLine(bool outOfMemory, const QString& what, const QString& pictureNote);

// Writes the line to stderr and exits with code 1 at once: the toolkit and
// the workers are left as they are.
[[noreturn]] void EndProgramNow(const QString& line) noexcept;

} // namespace pq
