/*
 * Runs check() each time the UI thread's event loop is about to wait, through the dispatcher's
 * aboutToBlock. A reserve that is present, or can be mapped again, clears warned_. Otherwise the
 * shortage warning is queued through TellAfterEvent, once until the reserve is back.
 */
#include "ui/memory_watch.h"

#include "platform/memory_reserve.h"
#include "ui/event_failures.h"
#include "ui/translate.h"

#include <QAbstractEventDispatcher>

namespace pq {

MemoryWatch::MemoryWatch(QObject* parent) : QObject(parent)
{
    // With no dispatcher on this thread at construction, nothing is connected and check runs only
    // when it is called.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &MemoryWatch::check);
}

void MemoryWatch::check()
{
    // A box that shows has the room the reserve gave it.
    if (TellingAFailure())
        return;
    // The reserve is tested before warned_, so a restored reserve resets the once-only warning and
    // the next shortage warns again.
    if (!platform::MemoryReserveMissing() || platform::RestoreMemoryReserve()) {
        warned_ = false;
        return;
    }
    // An unset workToSave counts as work to lose. When it returns false, warned_ stays false, so
    // the warning can still come at a later check once there is work.
    if (warned_ || (workToSave && !workToSave()))
        return;
    // warned_ is set before the message is queued, so checks at later idle moments in the same
    // shortage return at the test above.
    warned_ = true;
    TellAfterEvent(Translate(QStringLiteral("Memory is running out: save your picture now.")));
}

} // namespace pq
