/*
 * Formats one fixed instant under the patterns the application uses, reads one pattern back, and
 * checks that clearing dateFormat lets dateStyle decide the output.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

namespace {

TEST(NSDateFormatterTest, FormatsAndReadsThePatternsTheApplicationUses) {
    NSDateFormatter formatter;
    // A zero offset makes the output independent of the machine's time zone.
    formatter.secondsFromGMT = 0;
    const Date date = dateWithTimeIntervalSince1970(1765632305); // 2025-12-13 13:25:05 UTC
    struct Case {
        std::string pattern;
        std::string text;
    };
    for (const Case& example :
         {Case{"dd_MM_yyyy_HH_mm_ss", "13_12_2025_13_25_05"},
          Case{"dd MMM,yy | hh:mm a", "13 Dec,25 | 01:25 PM"}, Case{"EEEE, MMMM d", "Saturday, December 13"},
          Case{"'at' h 'o''clock'", "at 1 o'clock"}}) {
        formatter.dateFormat = example.pattern;
        EXPECT_EQ(formatter.stringFromDate(date), example.text) << example.pattern;
    }
    formatter.dateFormat = "dd_MM_yyyy_HH_mm_ss";
    EXPECT_EQ(formatter.dateFromString("13_12_2025_13_25_05"), date);
    // Text in another layout does not match the pattern, so no date is returned.
    EXPECT_FALSE(formatter.dateFromString("13-12-2025"));

    formatter.dateFormat.clear();
    formatter.dateStyle = DateFormatterStyle::mediumStyle;
    EXPECT_EQ(formatter.stringFromDate(date), "Dec 13, 2025");
}

} // namespace
