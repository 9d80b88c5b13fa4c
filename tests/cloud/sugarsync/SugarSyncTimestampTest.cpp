#include "cloud/sugarsync/SugarSyncTimestamp.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

std::optional<double> secondsSince1970(const std::string& text) {
    const auto date = dateFromSugarSyncTimestamp(text);
    return date ? std::optional(timeIntervalSince1970(*date)) : std::nullopt;
}

// 2010-11-17T21:03:38Z
constexpr double expirySeconds = 1290027818;

TEST(SugarSyncTimestampTest, TheServicesTimestampsAreRead) {
    struct Case {
        std::string text;
        double seconds;
    };
    for (const Case& test : {
             Case{"2010-11-17T13:03:38.000-08:00", expirySeconds},
             Case{"2010-11-17T21:03:38.000Z", expirySeconds},
             Case{"2010-11-17T21:03:38.000+00:00", expirySeconds},
             Case{"2010-11-18T02:33:38.000+05:30", expirySeconds},
             Case{"2010-11-17T13:03:38.000-0800", expirySeconds},
             Case{"2010-11-17T13:03:38.000GMT-08:00", expirySeconds},
             Case{"2010-11-17T13:03:38.250-08:00", expirySeconds + 0.25},
             Case{"2010-11-17T13:03:38.5-08:00", expirySeconds + 0.5},
             Case{"1970-01-01T00:00:00.000Z", 0},
             Case{"2012-02-29T23:59:59.999+00:00", 1330559999.999},
             Case{"2261-12-31T23:59:59.000Z", 9214646399},
         }) {
        const auto seconds = secondsSince1970(test.text);
        ASSERT_TRUE(seconds.has_value()) << test.text;
        EXPECT_NEAR(*seconds, test.seconds, 1e-6) << test.text;
    }
}

TEST(SugarSyncTimestampTest, OtherTextsAreNotDates) {
    for (const std::string text : {
             "",
             "tomorrow",
             "2010-11-17",
             "2010-11-17T13:03:38-08:00",
             "2010-11-17T13:03:38.000",
             "2010-11-17 13:03:38.000-08:00",
             "2010-11-17T13:03:38.-08:00",
             "2010-11-17T13:03:38.0000000000-08:00",
             "2010-11-17T13:03:38.000-08:00 ",
             "2010-13-17T13:03:38.000-08:00",
             "2010-02-30T13:03:38.000-08:00",
             "2010-11-17T24:03:38.000-08:00",
             "2010-11-17T13:60:38.000-08:00",
             "2010-11-17T13:03:38.000-24:00",
             "2010-11-17T13:03:38.000+8",
             "10-11-17T13:03:38.000-08:00",
             "２０10-11-17T13:03:38.000-08:00",
             "0120-11-17T13:03:38.000-08:00",
             "9999-12-31T23:59:59.999+00:00",
         }) {
        EXPECT_EQ(dateFromSugarSyncTimestamp(text), std::nullopt) << text;
    }
}

TEST(SugarSyncTimestampTest, TheMachinesTimeZoneChangesNothing) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Chatham"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(secondsSince1970("2010-11-17T13:03:38.000-08:00"), expirySeconds) << zone;
    }
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
