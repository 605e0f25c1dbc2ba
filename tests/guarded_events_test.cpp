// Failures past start-up: an event whose handler throws is stopped at the
// event, told once and the program goes on; the memory probe asked before
// the toolkit takes a large text.
#include "app/guarded_application.h"
#include "damaged_files.h"
#include "event_loop.h"
#include "platform/memory_room.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// A control whose key handler runs out of memory.
class ShortOfMemory : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::bad_alloc(); }
};

class GuardedEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = dynamic_cast<pq::GuardedApplication*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        saved = app->tellUser;
        app->tellUser = [this](const QString& text) { told << text; };
    }
    void TearDown() override
    {
        if (app)
            app->tellUser = saved;
    }
    void post(std::function<void()> fn) { QMetaObject::invokeMethod(&context, std::move(fn), Qt::QueuedConnection); }

    pq::GuardedApplication* app = nullptr;
    std::function<void(const QString&)> saved;
    QObject context;
    QStringList told;
};

TEST_F(GuardedEvents, AHandlerThatThrowsIsToldAndTheEventsGoOn)
{
    bool later = false;
    post([] { throw std::bad_alloc(); });
    post([] { throw std::runtime_error("the disk is gone"); });
    post([&] { later = true; });
    ASSERT_TRUE(testloop::ProcessUntil([&] { return later && !told.isEmpty(); }));
    // Failures of one moment make one box: the first one's.
    QApplication::processEvents();
    EXPECT_EQ(told, QStringList{"Not enough memory to finish the last action."});

    // A later one is told again, in its own words.
    post([] { throw std::runtime_error("the disk is gone"); });
    ASSERT_TRUE(testloop::ProcessUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told[1], "The last action failed: the disk is gone");
}

TEST_F(GuardedEvents, AControlsHandlerThatRunsShortLeavesTheWindowWorking)
{
    ShortOfMemory control;
    control.show();
    QTest::keyClick(&control, Qt::Key_A);
    ASSERT_TRUE(testloop::ProcessUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{"Not enough memory to finish the last action."});
    QTest::keyClick(&control, Qt::Key_B);
    ASSERT_TRUE(testloop::ProcessUntil([&] { return told.size() == 2; }));
}

TEST(MemoryRoomFor, SaysWhetherTheBytesCouldBeHadAndGivesThemBack)
{
    if (damaged::kAddressSanitizer)
        GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
    constexpr int64_t kMegabyte = 1 << 20;
    // Within an allowance of 96 MB: 64 MB, twice, but not 256 MB.
    const int status = damaged::RunWithMemoryAllowance(96 * kMegabyte, [] {
        const bool room = platform::MemoryRoomFor(64 * kMegabyte) && platform::MemoryRoomFor(64 * kMegabyte);
        return room && !platform::MemoryRoomFor(256 * kMegabyte) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform::MemoryRoomFor(0));
}

} // namespace
