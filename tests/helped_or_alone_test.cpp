// A long loop's stretches go helped first, then alone, then the cheaper
// way, trying the other again kRetryEvery stretches after the last try and
// twice as many after each try that lost again.

#include "platform/helped_or_alone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRetry = platform::HelpedOrAlone::kRetryEvery;
constexpr int kLongest = platform::HelpedOrAlone::kLongestGap;

// The ways the first `stretches` stretches go when a stretch costs
// `helpedMs` or `aloneMs` for 100 units of work.
std::vector<bool> Ways(int stretches, double helpedMs, double aloneMs)
{
    platform::HelpedOrAlone pace;
    std::vector<bool> ways;
    for (int k = 0; k < stretches; ++k) {
        const bool helped = pace.helped();
        ways.push_back(helped);
        pace.ran(helped, helped ? helpedMs : aloneMs, 100);
    }
    return ways;
}

TEST(HelpedOrAlone, TriesBothThenKeepsToTheCheaperAndRetriesTheOther)
{
    struct Case {
        double helpedMs, aloneMs;
        bool cheaper; // the way kept
    };
    // Tries after 8, 16, 32, 64, 64 ... stretches.
    std::vector<int> tries;
    for (int at = kRetry, gap = kRetry; at < 300; gap = std::min(2 * gap, kLongest), at += gap)
        tries.push_back(at);
    for (const Case c : {Case{100, 300, true}, Case{300, 100, false}, Case{200, 200, true}, Case{201, 200, false}}) {
        const std::vector<bool> ways = Ways(300, c.helpedMs, c.aloneMs);
        EXPECT_TRUE(ways[0]);
        EXPECT_FALSE(ways[1]);
        for (int k = 2; k < int(ways.size()); ++k) {
            const bool tried = std::find(tries.begin(), tries.end(), k) != tries.end();
            EXPECT_EQ(ways[size_t(k)], tried ? !c.cheaper : c.cheaper) << k << " " << c.helpedMs;
        }
    }
}

TEST(HelpedOrAlone, FollowsAChangeOfPaceAndIgnoresStretchesWithoutWork)
{
    platform::HelpedOrAlone pace;
    pace.ran(true, 100, 100);
    pace.ran(false, 300, 100);
    EXPECT_TRUE(pace.helped());
    // The machine gets busy: the next helped stretch is slow, so alone wins.
    pace.ran(true, 500, 100);
    EXPECT_FALSE(pace.helped());
    // A stretch that took no work, or no time, says nothing of its cost.
    pace.ran(false, 0, 0);
    pace.ran(false, 1, 0);
    EXPECT_FALSE(pace.helped());
    pace.ran(false, 0, 100); // too fast to time: the cheapest there is
    EXPECT_FALSE(pace.helped());
}

TEST(HelpedOrAlone, SaysWhichStretchesTryAWayNotKnownToBeCheaper)
{
    platform::HelpedOrAlone pace;
    EXPECT_TRUE(pace.trying()); // helped, untried
    pace.ran(true, 300, 100);
    EXPECT_TRUE(pace.trying()); // alone, untried
    pace.ran(false, 100, 100);
    for (int k = 2; k < kRetry; ++k) {
        EXPECT_FALSE(pace.trying()) << k;
        EXPECT_FALSE(pace.helped());
        pace.ran(false, 100, 100);
    }
    EXPECT_TRUE(pace.trying());
    EXPECT_TRUE(pace.helped());
    // The machine got quiet: the try wins, and alone is now tried again
    // kRetryEvery stretches on.
    pace.ran(true, 50, 100);
    for (int k = 1; k < kRetry; ++k) {
        EXPECT_FALSE(pace.trying()) << k;
        EXPECT_TRUE(pace.helped());
        pace.ran(true, 50, 100);
    }
    EXPECT_TRUE(pace.trying());
    EXPECT_FALSE(pace.helped());
}

TEST(HelpedOrAlone, TriesThatKeepLosingComeAtMostEveryLongestGap)
{
    const std::vector<bool> ways = Ways(2 + 20 * kLongest, 900, 100);
    int last = -1, longest = 0;
    for (int k = 2; k < int(ways.size()); ++k)
        if (ways[size_t(k)]) {
            if (last >= 0)
                longest = std::max(longest, k - last);
            last = k;
        }
    EXPECT_EQ(longest, kLongest);
    // One try in kLongestGap stretches in the long run: helpers that keep
    // losing cost little.
    EXPECT_LE(std::count(ways.begin(), ways.end(), true), 1 + 20 + 5);
}

} // namespace
