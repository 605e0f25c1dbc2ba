// When the mosaics' sub-passes run with pool helpers: they keep them while
// they pay, go alone when they do not and try them again after a while
// that grows as long as they keep not paying.
#include "effects/stylize/space_filling/search_pace.h"

#include <gtest/gtest.h>

#include <algorithm>

using pq::stylize::SearchPace;

namespace {

// Sub-passes alone before helpers are tried again.
int AloneRun(SearchPace& pace)
{
    int alone = 0;
    while (!pace.helped()) {
        pace.ranAlone();
        ++alone;
    }
    return alone;
}

} // namespace

TEST(MosaicPace, KeepsHelpersWhileTheyPay)
{
    SearchPace pace;
    EXPECT_TRUE(pace.helped());
    // Exactly the least gain that pays, and more.
    pace.ranHelped(8.0, 8.0 * SearchPace::kMinGain);
    EXPECT_TRUE(pace.helped());
    pace.ranHelped(1.0, 7.0);
    EXPECT_TRUE(pace.helped());
}

TEST(MosaicPace, OneSlowSubPassAmongGoodOnesDoesNotDecide)
{
    SearchPace pace;
    for (int i = 0; i < 10; ++i)
        pace.ranHelped(1.0, 4.0);
    // Held up once: the smoothed gain stays well above the least.
    pace.ranHelped(4.0, 1.0);
    EXPECT_TRUE(pace.helped());
    // Held up again and again: it sinks below it.
    int slow = 1;
    while (pace.helped() && slow < 50) {
        pace.ranHelped(4.0, 1.0);
        ++slow;
    }
    EXPECT_FALSE(pace.helped());
    EXPECT_GT(slow, 2);
}

TEST(MosaicPace, WaitsLongerEachTimeHelpersDoNotPay)
{
    SearchPace pace;
    int expected = SearchPace::kFirstWait;
    for (int round = 0; round < 8; ++round) {
        // Just short of the least gain, alone the first time after a spell.
        pace.ranHelped(8.0, 8.0 * SearchPace::kMinGain - 0.01);
        EXPECT_EQ(AloneRun(pace), expected) << "round " << round;
        expected = std::min(SearchPace::kLongestWait, expected * 2);
    }
    EXPECT_EQ(expected, SearchPace::kLongestWait);
    // Helpers pay again: the next time they do not, the wait starts over.
    pace.ranHelped(1.0, 6.0);
    EXPECT_TRUE(pace.helped());
    for (int i = 0; i < 20 && pace.helped(); ++i)
        pace.ranHelped(5.0, 5.0);
    EXPECT_EQ(AloneRun(pace), SearchPace::kFirstWait);
}

TEST(MosaicPace, SubPassesWithoutMeasurableWorkTellNothing)
{
    SearchPace pace;
    pace.ranHelped(3.0, 0.0);
    pace.ranHelped(0.0, 2.0);
    pace.ranHelped(-1.0, 2.0);
    EXPECT_TRUE(pace.helped());
}
