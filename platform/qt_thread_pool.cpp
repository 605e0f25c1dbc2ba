/*
 * Limits Qt's global thread pool to one thread that never expires and checks that a thread can
 * really be started. CheckThreadStart tests this first; an empty task is then started while a
 * message handler listens for Qt's thread creation warning.
 */
#include "platform/qt_thread_pool.h"

#include "platform/thread_start.h"

#include <QLoggingCategory>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <system_error>

namespace platform {
namespace {

// Qt says so, and only so, when a thread of its own cannot start.
std::atomic<bool> gQtStartFailed{false};
QtMessageHandler gPreviousHandler = nullptr;

void WatchForFailedStart(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        gQtStartFailed = true;
    else if (gPreviousHandler)
        gPreviousHandler(type, context, text);
}

} // namespace

bool SettleQtThreadPool()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return false;
    // A negative expiry keeps the pool's thread alive once started.
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    try {
        CheckThreadStart();
    } catch (const std::system_error&) {
        return false;
    }
    QLoggingCategory* category = QLoggingCategory::defaultCategory();
    const bool warningsShown = category->isWarningEnabled();
    // Warnings are enabled for the test, else the creation error could be filtered out before the
    // handler sees it; the old setting is put back after.
    category->setEnabled(QtWarningMsg, true);
    gQtStartFailed = false;
    gPreviousHandler = qInstallMessageHandler(WatchForFailedStart);
    pool->start([] {});
    qInstallMessageHandler(gPreviousHandler);
    category->setEnabled(QtWarningMsg, warningsShown);
    return !gQtStartFailed;
}

} // namespace platform
