// Running out of memory while the window runs: the program's own work
// catches its failures before the toolkit and tells them in one box; an
// exception out of a widget's event ends the program with one line; the
// memory reserve makes room for the box and comes back once there is room.
// The suites under a memory limit run in child processes and only where
// no sanitizer brings an allocator of its own.
#include "app/commands.h"
#include "app/guarded_application.h"
#include "damaged_files.h"
#include "event_loop.h"
#include "failure_boxes.h"
#include "platform/memory_reserve.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "ui/event_failures.h"
#include "ui/memory_watch.h"
#include "ui/toolkit_dialogs.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// Records the boxes a test causes; the reserve and the box are put back
// after it.
class MemoryShortage : public ::testing::Test {
protected:
    void TearDown() override { platform::HoldMemoryReserve(0); }

    testboxes::RecordedBoxes boxes;
    QStringList& told = boxes.told;
};

const QString kShortText = QStringLiteral("Not enough memory to finish the last action.");

TEST_F(MemoryShortage, ACommandThatRunsShortIsToldAndTheTableGoesOn)
{
    pq::CommandTable table;
    int runs = 0;
    pq::Command command;
    command.name = QStringLiteral("big");
    command.run = [&] {
        ++runs;
        throw std::bad_alloc();
    };
    table.add(command);
    EXPECT_TRUE(table.run(QStringLiteral("big")));
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{kShortText});
    // From a key as well.
    table.add([] {
        pq::Command keyed;
        keyed.name = QStringLiteral("keyed");
        keyed.keys = {{Qt::Key_F9, pq::Chord::Any}};
        keyed.run = [] { throw std::bad_alloc(); };
        return keyed;
    }());
    EXPECT_TRUE(table.handleKey(Qt::Key_F9, QString(), Qt::NoModifier, false));
    ASSERT_TRUE(testloop::ProcessUntil([&] { return told.size() == 2; }));
    EXPECT_TRUE(table.run(QStringLiteral("big")));
    EXPECT_EQ(runs, 2);
}

TEST_F(MemoryShortage, AFileDialogThatRunsShortCountsAsACancel)
{
    auto owner = std::make_unique<QWidget>();
    QPointer<QFileDialog> made;
    const QStringList chosen = pq::RunFileDialog(owner.get(), QStringLiteral("Open"), QString(), [&](QFileDialog& dialog) {
        made = &dialog;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(chosen.isEmpty());
    // Left to its owner, unseen: going now it would write its settings.
    ASSERT_FALSE(made.isNull());
    EXPECT_FALSE(made->isVisible());
    owner.reset();
    EXPECT_TRUE(made.isNull());
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{kShortText});
}

TEST_F(MemoryShortage, AThreadOrAQueuedCallThatRunsShortIsToldNotEndingTheProgram)
{
    platform::SetShortOfMemoryHook(&pq::ShortOfMemory);
    std::thread worker = platform::StartThread([] { throw std::bad_alloc(); });
    worker.join();
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{kShortText});
    // Another failure of the thread kind is only written down.
    std::thread failing = platform::StartThread([] { throw std::runtime_error("gone"); });
    failing.join();

    std::thread poster = platform::StartThread(
        [] { platform::CurrentUiBridge().post([] { throw std::bad_alloc(); }); });
    poster.join();
    ASSERT_TRUE(testloop::ProcessUntil([&] { return told.size() == 2; }));
    platform::SetShortOfMemoryHook(nullptr);
}

// The watch takes a reserve back when the loop waits for events.
TEST_F(MemoryShortage, TheReserveComesBackWhenTheLoopIsIdle)
{
    ASSERT_TRUE(platform::HoldMemoryReserve(size_t(1) << 20));
    pq::MemoryWatch watch;
    platform::ReleaseMemoryReserve();
    ASSERT_TRUE(platform::MemoryReserveMissing());
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(platform::MemoryReserveHeld());
    EXPECT_FALSE(watch.warned());
}

TEST_F(MemoryShortage, FailuresOfOneMomentMakeOneBox)
{
    pq::ShortOfMemory("one");
    pq::ShortOfMemory("two");
    EXPECT_TRUE(pq::TellingAFailure());
    EXPECT_TRUE(told.isEmpty()) << "after the event";
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !pq::TellingAFailure(); }));
    EXPECT_EQ(told, QStringList{kShortText});
    pq::ShortOfMemory("three");
    ASSERT_TRUE(testloop::ProcessUntil([&] { return told.size() == 2; }));
}

// A widget whose key handler lets an exception out.
class ThrowingControl : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::bad_alloc(); }
};

TEST(GuardedEventsEnd, AnExceptionThroughAWidgetsEventEndsTheProgramWithOneLine)
{
    EXPECT_TRUE(pq::GuardedApplication::UnwindsCleanly(QEvent::MetaCall, false));
    EXPECT_TRUE(pq::GuardedApplication::UnwindsCleanly(QEvent::MetaCall, true));
    EXPECT_TRUE(pq::GuardedApplication::UnwindsCleanly(QEvent::Timer, false));
    EXPECT_FALSE(pq::GuardedApplication::UnwindsCleanly(QEvent::Timer, true)) << "a slider's repeat";
    EXPECT_FALSE(pq::GuardedApplication::UnwindsCleanly(QEvent::KeyPress, true));
    EXPECT_FALSE(pq::GuardedApplication::UnwindsCleanly(QEvent::Paint, true));

    auto* app = dynamic_cast<pq::GuardedApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int status = damaged::InChildProcess([&] {
        dup2(pipeEnds[1], STDERR_FILENO);
        app->endProgram = nullptr;
        ThrowingControl control;
        control.show();
        QTest::keyClick(&control, Qt::Key_A);
        return 0; // not reached
    });
    close(pipeEnds[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    close(pipeEnds[0]);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "pastelloquin: not enough memory to go on\n");

    EXPECT_EQ(pq::EndOfProgramLine(false, QStringLiteral("disk gone"), QStringLiteral("the unsaved picture was saved as x.png")),
              QStringLiteral("pastelloquin: cannot go on after an error: disk gone; the unsaved picture was saved as x.png"));
}

// ---- Under a memory limit ----

using damaged::LimitAddressSpace;

class MemoryShortageUnderMemoryLimit : public MemoryShortage {
protected:
    void SetUp() override
    {
        if (damaged::kAddressSanitizer)
            GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    }
};

// The allocator gives back the reserve for the UI thread's request and
// tries again; a worker's request does not get it.
TEST_F(MemoryShortageUnderMemoryLimit, TheReserveMakesRoomForTheUiThreadOnly)
{
    const int status = damaged::InChildProcess([] {
        // Sizes beyond what the heap may keep of earlier tests.
        if (!platform::HoldMemoryReserve(size_t(512 * kMiB)))
            return 1;
        LimitAddressSpace(damaged::VirtualMemoryBytes() + 16 * kMiB);
        // A worker's 300 MB: no room, and the reserve stays.
        std::atomic<bool> workerGot{true};
        std::thread([&] {
            void* volatile block = std::malloc(size_t(300 * kMiB));
            workerGot = block != nullptr;
            std::free(block);
        }).join();
        if (workerGot || !platform::MemoryReserveHeld())
            return 2;
        // The UI thread's: room once the reserve is given back.
        platform::TakeMemoryReserveForThisThread();
        void* volatile block = std::malloc(size_t(300 * kMiB));
        if (!block || platform::MemoryReserveHeld() || !platform::MemoryReserveMissing())
            return 3;
        // No reserve is taken back while its room is in use.
        if (platform::RestoreMemoryReserve())
            return 4;
        std::free(block);
        return platform::RestoreMemoryReserve() ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "1: no reserve; 2: a worker took it; 3: no retry; 4: taken back too soon; 5: never back";
}

// A box is built only when the reserve can be had; until then it waits,
// and the watch warns of a shortage that outlasts the failure once.
TEST_F(MemoryShortageUnderMemoryLimit, TheBoxWaitsForRoomAndTheWatchWarnsOnce)
{
    QStringList* boxes = &told;
    const int status = damaged::InChildProcess([boxes] {
        if (!platform::HoldMemoryReserve(size_t(64 * kMiB)))
            return 1;
        pq::MemoryWatch watch;
        // Held: nothing to do.
        watch.check();
        if (watch.warned() || !boxes->isEmpty())
            return 2;
        platform::ReleaseMemoryReserve();
        const int64_t base = damaged::VirtualMemoryBytes();
        LimitAddressSpace(base + 16 * kMiB);
        pq::ShortOfMemory("test");
        // No room for the box: it waits.
        testloop::ProcessUntil([] { return false; }, 1200);
        if (!boxes->isEmpty())
            return 3;
        if (!pq::TellingAFailure())
            return 10;
        LimitAddressSpace(base + 256 * kMiB);
        if (!testloop::ProcessUntil([&] { return !boxes->isEmpty(); }, 10000))
            return 4;
        if (boxes->size() != 1 || boxes->front() != kShortText || !platform::MemoryReserveMissing())
            return 5;
        // Memory short after the box: nothing told while there is nothing
        // to save, then one warning, and none while it lasts.
        LimitAddressSpace(damaged::VirtualMemoryBytes() + 16 * kMiB);
        bool unsaved = false;
        watch.workToSave = [&] { return unsaved; };
        watch.check();
        if (watch.warned() || pq::TellingAFailure())
            return 11;
        unsaved = true;
        watch.check();
        watch.check();
        if (!watch.warned())
            return 6;
        LimitAddressSpace(damaged::VirtualMemoryBytes() + 256 * kMiB);
        if (!testloop::ProcessUntil([&] { return boxes->size() == 2 && !pq::TellingAFailure(); }, 10000))
            return 7;
        if (boxes->back() != QStringLiteral("Memory is running out: save your picture now."))
            return 8;
        // Room again: the reserve comes back and the next shortage is told.
        watch.check();
        return platform::MemoryReserveHeld() && !watch.warned() ? 0 : 9;
    });
    EXPECT_EQ(status, 0) << "1: no reserve; 2: acted while held; 3: built without room; 4: never shown; "
                            "5: wrong box; 6: no warning; 7: warning not shown; 8: wrong warning; 9: not back; "
                            "10: not waiting; 11: told with nothing to save";
}

} // namespace
