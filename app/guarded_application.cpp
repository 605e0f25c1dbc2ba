#include "app/guarded_application.h"

#include "ui/debug_log.h"
#include "ui/translate.h"

#include <QTimer>

#include <exception>
#include <new>

namespace pq {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc& e) {
        reportFailure(e.what(), true);
    } catch (const std::exception& e) {
        reportFailure(e.what(), false);
    } catch (...) {
        reportFailure("unknown exception", false);
    }
    return false;
}

void GuardedApplication::reportFailure(const char* what, bool outOfMemory) noexcept
{
    ReportHandlerError("event", what);
    if (!tellUser || telling_)
        return;
    // After the event, when what failed has let go of its memory. A box
    // that fails itself ends the boxes; stderr still hears of later ones.
    try {
        telling_ = true;
        QTimer::singleShot(0, this, [this, outOfMemory, text = QString::fromUtf8(what)] {
            if (tellUser)
                tellUser(EventFailureText(outOfMemory, text));
            telling_ = false;
        });
    } catch (...) {
        telling_ = false;
    }
}

QString EventFailureText(bool outOfMemory, const QString& what)
{
    if (outOfMemory)
        return Translate(QStringLiteral("Not enough memory to finish the last action."));
    return Translate(QStringLiteral("The last action failed:")) + u' ' + Translate(what);
}

} // namespace pq
