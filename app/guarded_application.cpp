/*
 * Implements the application object's event guard and the program's last-resort exit. notify runs
 * each event inside a try and judges the failure by the event's type, read before the handler
 * runs. It passes the failure to failed, which either reports it and lets the program go on, or
 * ends the program through endProgram or EndProgramNow.
 */
#include "app/guarded_application.h"

#include "platform/memory_reserve.h"
#include "ui/debug_log.h"
#include "ui/event_failures.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace pq {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Read first: the handler may delete the event's receiver.
    const bool cleanly = UnwindsCleanly(event->type(), receiver && receiver->isWidgetType());
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc& e) {
        failed(cleanly, e.what(), true);
    } catch (const std::exception& e) {
        failed(cleanly, e.what(), false);
    } catch (...) {
        failed(cleanly, "unknown exception", false);
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

bool GuardedApplication::UnwindsCleanly(QEvent::Type type, bool toWidget)
{
    // A timer sent to a widget gives false and a timer sent to any other object true; a queued
    // call gives true whatever it is sent to.
    return type == QEvent::MetaCall || (type == QEvent::Timer && !toWidget);
}

void GuardedApplication::failed(bool cleanly, const char* what, bool outOfMemory) noexcept
{
    if (!cleanly) {
        // The room to keep the picture.
        platform::ReleaseMemoryReserve();
        try {
            const QString text = QString::fromUtf8(what);
            // EndProgramNow never returns, so endProgram is called only when it is set; anything
            // either throws falls to the fixed line below.
            if (!endProgram)
                EndProgramNow(EndOfProgramLine(outOfMemory, text, QString()));
            endProgram(outOfMemory, text);
        } catch (...) {
            EndProgramNow(QStringLiteral("pastelloquin: cannot go on"));
        }
        return;
    }
    ReportHandlerError("event", what);
    try {
        TellAfterEvent(EventFailureText(outOfMemory, QString::fromUtf8(what)));
    } catch (...) {
    }
}

QString EndOfProgramLine(bool outOfMemory, const QString& what, const QString& pictureNote)
{
    QString line = outOfMemory ? QStringLiteral("pastelloquin: not enough memory to go on")
                               : QStringLiteral("pastelloquin: cannot go on after an error: ") + what;
    if (!pictureNote.isEmpty())
        line += QStringLiteral("; ") + pictureNote;
    return line;
}

void EndProgramNow(const QString& line) noexcept
{
    try {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    } catch (...) {
        std::fputs("pastelloquin: cannot go on\n", stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no exit handlers or destructors, and whether it flushes streams is left to the
    // implementation, hence the explicit flushes above.
    std::_Exit(1);
}

} // namespace pq
