// Failures past start-up: a queued call or timer whose handler throws is
// stopped at the event, told once and the program goes on; the memory
// probe asked before the toolkit takes a large text.
#include "app/guarded_application.h"
#include "ui/event_failures.h"
#include "damaged_files.h"
#include "failure_boxes.h"
#include "event_loop.h"
#include "platform/memory_room.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

class GuardedEvents : public ::testing::Test {
protected:
    void post(std::function<void()> fn) { QMetaObject::invokeMethod(&context, std::move(fn), Qt::QueuedConnection); }

    QObject context;
    testboxes::RecordedBoxes boxes;
    QStringList& told = boxes.told;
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

TEST(MemoryRoomUnderMemoryLimit, SaysWhetherTheBytesCouldBeHadAndGivesThemBack)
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
