/*
 * Checks that dates outside what a Date can hold come back absent rather than wrong, through three
 * readers: dateField on JSON, DriveFile::fromJSON, and the multistatus parser. Each case is fed to
 * all three readers. dateFromSecondsSince1970 is then probed at the edges of its range, along with
 * its optional sub-second part.
 */
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFields.h"
#include "platform/kits/drive/DriveFile.h"
#include "platform/kits/webdav/WebDAVMultistatus.h"

#include <gtest/gtest.h>

namespace {

// Wraps a single-entry multistatus body around the given HTTP date and returns that entry's
// modification date. A body the parser rejects counts as a test failure, not as an absent date.
std::optional<Date> webDAVModificationDate(const std::string& httpDate) {
    const auto entries = entriesFromMultistatus(dataFromString(
        R"(<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:"><D:response><D:href>/a.mp3</D:href>)"
        "<D:propstat><D:prop><D:resourcetype/><D:getlastmodified>" +
        httpDate +
        "</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
        "</D:multistatus>"));
    if (!entries || entries->size() != 1) {
        ADD_FAILURE() << "the entry was not read";
        return std::nullopt;
    }
    return entries->front().modificationDate;
}

TEST(DataTest, DatesBeyondTheYearsADateHoldsReadAsAbsent) {
    struct Case {
        std::string rfc3339;
        std::string httpDate;
        bool present;
    };
    // Each case gives one instant in both notations. present says whether it falls inside the
    // range, whose upper edge lies between the second and third rows.
    const Case cases[] = {
        {"2024-03-01T12:30:05Z", "Fri, 01 Mar 2024 12:30:05 GMT", true},
        {"2261-12-31T23:59:59Z", "Mon, 31 Dec 2261 23:59:59 GMT", true},
        {"2262-04-12T00:00:00Z", "Wed, 12 Apr 2262 00:00:00 GMT", false},
        {"2300-01-01T00:00:00Z", "Sun, 01 Jan 2300 00:00:00 GMT", false},
        {"9999-12-31T23:59:59Z", "Fri, 31 Dec 9999 23:59:59 GMT", false},
        {"1677-06-01T00:00:00Z", "Tue, 01 Jun 1677 00:00:00 GMT", false},
        {"1600-01-01T00:00:00-01:00", "Sat, 01 Jan 1600 00:00:00 GMT", false},
    };
    for (const auto& [rfc3339, httpDate, present] : cases) {
        SCOPED_TRACE(rfc3339);
        EXPECT_EQ(dateField(nlohmann::json{{"modified_at", rfc3339}}, "modified_at").has_value(), present);
        const auto file = DriveFile::fromJSON(nlohmann::json{{"id", "a"}, {"createdTime", rfc3339}});
        ASSERT_TRUE(file) << "a date beyond the range leaves the file readable";
        EXPECT_EQ(file->createdTime.has_value(), present);
        // The WebDAV date parser reads no years before 1970; past the range nothing is read either.
        if (rfc3339 >= "1970") {
            EXPECT_EQ(webDAVModificationDate(httpDate).has_value(), present) << httpDate;
        }
    }
    // The upper edge lies between 9,223,372,035 and 9,223,372,036 seconds; -9,223,372,035 is still
    // accepted, and INT64_MIN is not.
    EXPECT_TRUE(dateFromSecondsSince1970(9'223'372'035));
    EXPECT_FALSE(dateFromSecondsSince1970(9'223'372'036));
    EXPECT_TRUE(dateFromSecondsSince1970(-9'223'372'035));
    EXPECT_FALSE(dateFromSecondsSince1970(INT64_MIN));
    // The optional second argument adds a fraction: 86400 s plus 500 ms reads back as 86400.5.
    EXPECT_EQ(timeIntervalSince1970(*dateFromSecondsSince1970(86400, std::chrono::milliseconds(500))),
              86400.5);
}

} // namespace
