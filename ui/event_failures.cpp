#include "ui/event_failures.h"

#include "platform/memory_reserve.h"
#include "ui/debug_log.h"
#include "ui/translate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>

namespace pq {

namespace {

// How long a box that finds no room waits before it looks again.
constexpr int kRoomRetryMs = 500;

std::atomic<bool> gTelling{false};

// Shows one box at a time on the UI thread. A box needs memory of its own,
// which the toolkit cannot do without: it is built only when the reserve
// can be had, and then with the reserve given back to it. Until then it
// waits, looking again every kRoomRetryMs.
class FailureTeller : public QObject {
public:
    FailureTeller()
    {
        wait_.setSingleShot(true);
        wait_.setInterval(kRoomRetryMs);
        connect(&wait_, &QTimer::timeout, this, &FailureTeller::tryShow);
    }

    void tell(const QString& text)
    {
        text_ = text;
        tryShow();
    }

    std::function<void(const QString&)> box;

private:
    void tryShow() noexcept
    {
        if (platform::MemoryReserveMissing() && !platform::RestoreMemoryReserve()) {
            try {
                wait_.start();
            } catch (...) {
                // No room to wait in either: this one is told on stderr only.
                text_.clear();
                gTelling = false;
            }
            return;
        }
        platform::ReleaseMemoryReserve();
        const QString text = std::move(text_);
        GuardedCall("failure box", [&] {
            if (box)
                box(text);
        });
        gTelling = false;
    }

    QString text_;
    QTimer wait_;
};

FailureTeller*& Teller()
{
    static FailureTeller* teller = nullptr;
    return teller;
}

} // namespace

void SetFailureBox(std::function<void(const QString& text)> box)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!Teller() && app) {
        Teller() = new FailureTeller;
        Teller()->setParent(app);
        QObject::connect(Teller(), &QObject::destroyed, [] { Teller() = nullptr; });
    }
    if (Teller())
        Teller()->box = std::move(box);
}

bool TellingAFailure() noexcept
{
    return gTelling.load();
}

void TellAfterEvent(const QString& text) noexcept
{
    FailureTeller* teller = Teller();
    if (!teller || !teller->box || gTelling.exchange(true))
        return;
    // After the event, when what failed has let go of its memory.
    try {
        if (!QMetaObject::invokeMethod(teller, [teller, text] { teller->tell(text); }, Qt::QueuedConnection))
            gTelling = false;
    } catch (...) {
        gTelling = false;
    }
}

QString EventFailureText(bool outOfMemory, const QString& what)
{
    if (outOfMemory)
        return Translate(QStringLiteral("Not enough memory to finish the last action."));
    return Translate(QStringLiteral("The last action failed:")) + u' ' + Translate(what);
}

void ShortOfMemory(const char* context) noexcept
{
    ReportHandlerError(context, "not enough memory");
    try {
        TellAfterEvent(EventFailureText(true, QString()));
    } catch (...) {
    }
}

} // namespace pq
