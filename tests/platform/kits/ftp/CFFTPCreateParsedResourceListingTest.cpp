/*
 * Checks the reader of FTP directory listings through two entry points.
 * CFFTPCreateParsedResourceListing takes a buffer and an optional entry to fill, and returns how
 * many bytes it used. readFTPListingLine returns that count, the entry and whether a line was
 * passed over. Each call reads only the first line of its buffer: 0 means no whole line is there
 * yet, and -1 means the bytes run past maximumListingLineLength and are no listing. The cases
 * cover Unix, DOS, NetWare and localized dialects, names with blanks or non-UTF-8 bytes, dates
 * with and without a year, and listings fed in pieces of any size.
 */
#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds one call's result: used is the parser's count, and entry is filled only when the used line
// named a resource.
struct Reading {
    long used = 0;
    std::optional<FTPListingEntry> entry;
};

// Wraps CFFTPCreateParsedResourceListing for std::string input; the string's bytes are
// reinterpreted in place, and only the first line is read however many follow.
Reading readFirstLine(const std::string& bytes) {
    Reading reading;
    reading.used = CFFTPCreateParsedResourceListing(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                    bytes.size(), reading.entry);
    return reading;
}

// "YYYY-MM-DD HH:MM" in UTC, through the C library, to compare dates by their calendar text.
std::string utcText(Date date) {
    // to_time_t drops fractions of a second and gmtime_r splits the rest into UTC fields, so the
    // text never depends on the machine's time zone.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    // The sixteen characters and a terminator fit, with room left for a year wider than four
    // digits.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
    return text;
}

// Feeds a listing in pieces of the given size the way a reader of a stream does: appends each piece,
// reads whole lines from the front, keeps the rest for the next piece.
std::vector<FTPListingEntry> readListingInPieces(const std::string& listing, std::size_t pieceSize) {
    std::vector<FTPListingEntry> entries;
    std::string pending;
    // Each pass appends at most pieceSize bytes; substr clamps the last piece, so 10 bytes in
    // pieces of 7 arrive as 7 and then 3.
    for (std::size_t offset = 0; offset < listing.size(); offset += pieceSize) {
        pending += listing.substr(offset, pieceSize);
        // Drains every whole line now in pending; a line with no entry, such as "total 3", is
        // still used and erased, so the loop moves on to the next line.
        while (true) {
            const Reading reading = readFirstLine(pending);
            EXPECT_GE(reading.used, 0) << pending;
            // A count of 0 means pending ends inside a line; breaking keeps those bytes so the
            // next piece can complete them. A negative count also breaks, after the expectation
            // above has flagged it.
            if (reading.used <= 0) break;
            if (reading.entry) entries.push_back(*reading.entry);
            pending.erase(0, static_cast<std::size_t>(reading.used));
        }
    }
    // Once all pieces are in, every line must have been used; anything left is a line the parser
    // never finished.
    EXPECT_EQ(pending, "");
    return entries;
}

TEST(CFFTPCreateParsedResourceListingTest, ReadsUnixAndDOSLines) {
    struct Case {
        std::string line;
        std::string name;
        FTPResourceType type;
        std::optional<std::uint64_t> size;
        std::optional<std::string> owner;
        std::string date;
        std::optional<std::string> link;
    };
    // {} marks a value the line does not hold: DOS lines have no owner and DOS folders no size.
    // The device line's "4, 0" gives size 0, 18446744073709551615 is the largest value a
    // std::uint64_t holds, and the lower-case "apr" and the "+" after the mode letters are
    // accepted. Two-digit DOS years read 23 as 2023 and 70 as 1970.
    const Case cases[] = {
        // As pyftpdlib writes them.
        {"-rw-r--r--   1 root     staff           3 Dec 13  2021 f.txt\r\n",
         "f.txt",
         FTPResourceType::file,
         3,
         "root",
         "2021-12-13 00:00",
         {}},
        {"drwxr-xr-x   2 writer   writer       4096 Jan 02  2020 Music\r\n",
         "Music",
         FTPResourceType::folder,
         4096,
         "writer",
         "2020-01-02 00:00",
         {}},
        {"lrwxrwxrwx   1 writer   writer          8 Mar 03  2018 latest -> song.mp3\r\n", "latest",
         FTPResourceType::link, 8, "writer", "2018-03-03 00:00", "song.mp3"},
        // Without the group, without the link count, with numbers for names, with blanks in the name.
        {"-rw-r--r--   1 owner       1234 Mar 04  2019 song.mp3\n",
         "song.mp3",
         FTPResourceType::file,
         1234,
         "owner",
         "2019-03-04 00:00",
         {}},
        {"-rw-r--r-- owner group 5 Jun 30 2016 x\n",
         "x",
         FTPResourceType::file,
         5,
         "owner",
         "2016-06-30 00:00",
         {}},
        {"-rw-r--r-- 1 1000 1000 5 Jun 30 2016 x\n",
         "x",
         FTPResourceType::file,
         5,
         "1000",
         "2016-06-30 00:00",
         {}},
        {"-rw-r--r-- 1 o g 10 Apr 05 2017 my  first recording .mp3\n",
         "my  first recording .mp3",
         FTPResourceType::file,
         10,
         "o",
         "2017-04-05 00:00",
         {}},
        {"-rw-r--r--+ 1 o g 18446744073709551615 apr 5 2017 huge\n",
         "huge",
         FTPResourceType::file,
         18446744073709551615u,
         "o",
         "2017-04-05 00:00",
         {}},
        {"crw-rw---- 1 root tty 4, 0 Jan 01 2020 tty0\n",
         "tty0",
         FTPResourceType::characterDevice,
         0,
         "root",
         "2020-01-01 00:00",
         {}},
        // DOS/Windows.
        {"01-16-23  09:12PM       <DIR>          Some Folder\r\n",
         "Some Folder",
         FTPResourceType::folder,
         {},
         {},
         "2023-01-16 21:12",
         {}},
        {"12-31-1999  12:05AM             1234 old file.txt\r\n",
         "old file.txt",
         FTPResourceType::file,
         1234,
         {},
         "1999-12-31 00:05",
         {}},
        {"07-04-70  13:45                 99 x.bin\n",
         "x.bin",
         FTPResourceType::file,
         99,
         {},
         "1970-07-04 13:45",
         {}},
        // A name's own leading blanks stay: a file's name begins after the one blank that follows its size, a
        // folder's where a file's would (ten blanks after "<DIR>"), or after all blanks where fewer follow.
        {"10-14-13  10:23AM                 1083  lead.mp3\r\n",
         " lead.mp3",
         FTPResourceType::file,
         1083,
         {},
         "2013-10-14 10:23",
         {}},
        {"10-14-13  10:23AM                 1083\t\tlead.mp3\r\n",
         "\tlead.mp3",
         FTPResourceType::file,
         1083,
         {},
         "2013-10-14 10:23",
         {}},
        {"10-14-13  10:23AM       <DIR>           lead folder\r\n",
         " lead folder",
         FTPResourceType::folder,
         {},
         {},
         "2013-10-14 10:23",
         {}},
        {"10-14-13  10:23AM       <DIR>            two leading\r\n",
         "  two leading",
         FTPResourceType::folder,
         {},
         {},
         "2013-10-14 10:23",
         {}},
        {"10-14-13  10:23AM  <DIR>  Fewer Blanks\n",
         "Fewer Blanks",
         FTPResourceType::folder,
         {},
         {},
         "2013-10-14 10:23",
         {}},
        {"10-14-13  10:23AM  <DIR>\tTabbed\n",
         "Tabbed",
         FTPResourceType::folder,
         {},
         {},
         "2013-10-14 10:23",
         {}},
        // Bytes that are not UTF-8 are Mac OS Roman (0xE9 is "È"); UTF-8 stays.
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 caf\xe9.mp3\n",
         "caf\xc3\x88.mp3",
         FTPResourceType::file,
         5,
         "o",
         "2016-06-30 00:00",
         {}},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 caf\xc3\xa9 \xe6\x97\xa5.mp3\n",
         "caf\xc3\xa9 \xe6\x97\xa5.mp3",
         FTPResourceType::file,
         5,
         "o",
         "2016-06-30 00:00",
         {}},
    };
    // A used count equal to the line's length shows that the line end goes with the line, so a
    // stream reader can drop exactly that many bytes.
    for (const Case& example : cases) {
        const Reading reading = readFirstLine(example.line);
        EXPECT_EQ(reading.used, static_cast<long>(example.line.size())) << example.line;
        ASSERT_TRUE(reading.entry) << example.line;
        EXPECT_EQ(reading.entry->name, example.name) << example.line;
        EXPECT_EQ(reading.entry->type, example.type) << example.line;
        EXPECT_EQ(reading.entry->size, example.size) << example.line;
        EXPECT_EQ(reading.entry->owner, example.owner) << example.line;
        EXPECT_EQ(reading.entry->link, example.link) << example.line;
        // modDate is asserted first because it is dereferenced next; utcText compares it only to
        // the minute.
        ASSERT_TRUE(reading.entry->modDate) << example.line;
        EXPECT_EQ(utcText(*reading.entry->modDate), example.date) << example.line;
    }
}

// Requests name the bytes the server listed; only the text shown is re-read. Look-alikes keep apart.
TEST(CFFTPCreateParsedResourceListingTest, AnEntryKeepsItsNameBytesBesideTheTextShown) {
    struct Case {
        std::string line;
        std::string bytes;
        std::string text;
    };
    // In the first case the single byte stays in nameBytes and is converted for the shown name.
    // The second case spells that same shown text in UTF-8, so the two look alike and differ only
    // in nameBytes. For the link, only the part before " -> " is the name, and the DOS folder
    // converts its name the same way.
    const Case cases[] = {
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 caf\xe9.mp3\n", "caf\xe9.mp3", "caf\xc3\x88.mp3"},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 caf\xc3\x88.mp3\n", "caf\xc3\x88.mp3", "caf\xc3\x88.mp3"},
        {"lrwxrwxrwx 1 o g 8 Mar 03 2018 d\xe9mo -> x\xe9\n", "d\xe9mo", "d\xc3\x88mo"},
        {"01-16-23  09:12PM       <DIR>          d\xe9mo\r\n", "d\xe9mo", "d\xc3\x88mo"},
    };
    for (const Case& example : cases) {
        const Reading reading = readFirstLine(example.line);
        ASSERT_TRUE(reading.entry) << example.line;
        EXPECT_EQ(reading.entry->nameBytes, example.bytes) << example.line;
        // kCFFTPResourceName is a pointer to a member of FTPListingEntry, applied with .*; through
        // it the entry gives the converted text rather than nameBytes.
        EXPECT_EQ((*reading.entry).*kCFFTPResourceName, example.text) << example.line;
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ATimeWithoutYearIsTheLatestSuchDateUpToADayAhead) {
    const auto now = std::chrono::system_clock::now();
    // lineAt writes the date's UTC fields in Unix form with no year. %b gives the month
    // abbreviation of the C locale, which a program keeps until it sets another, and that English
    // form is what the parser reads.
    const auto lineAt = [](Date date) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
        std::tm fields{};
        gmtime_r(&seconds, &fields);
        char text[64];
        std::strftime(text, sizeof text, "-rw-r--r-- 1 o g 1 %b %d %H:%M name\n", &fields);
        return std::string(text);
    };
    // A day back is no later than a day ahead of now, so the current year stands. The line holds
    // only HH:MM, and utcText compares no further.
    const Date yesterday = now - std::chrono::hours(24);
    const Reading recent = readFirstLine(lineAt(yesterday));
    ASSERT_TRUE(recent.entry);
    EXPECT_EQ(utcText(*recent.entry->modDate), utcText(yesterday));

    // Three days ahead cannot be this year's: it is last year's.
    const Date ahead = now + std::chrono::hours(72);
    const Reading older = readFirstLine(lineAt(ahead));
    ASSERT_TRUE(older.entry);
    const std::string aheadText = utcText(ahead);
    // The expected text keeps ahead's month, day and time and lowers its year by one: if ahead
    // reads 03-05 10:00 in year Y, the entry must read that in Y-1. This holds across New Year
    // too, since the year is taken from ahead's own text.
    const int lastYear = std::stoi(aheadText.substr(0, 4)) - 1;
    EXPECT_EQ(utcText(*older.entry->modDate), std::to_string(lastYear) + aheadText.substr(4));
}

// Both lines are whole, known forms with months, days and times in range. The entry is still
// returned with its name, and only modDate is empty.
TEST(CFFTPCreateParsedResourceListingTest, ADateBeyondWhatADateHoldsIsLeftOut) {
    // Each literal is copied into a std::string for readFirstLine and the failure messages.
    for (const std::string line :
         {"drwxr-xr-x 2 o g 8192 Jan 02 4040 Music\n", "01-16-9999  09:12PM  <DIR>  Music\n"}) {
        const Reading reading = readFirstLine(line);
        ASSERT_TRUE(reading.entry) << line;
        EXPECT_EQ(reading.entry->name, "Music");
        EXPECT_FALSE(reading.entry->modDate) << line;
    }
}

// A line that cannot be read is used and passed over; only bytes that are no listing at all (a line past the
// length limit) end the reading.
TEST(CFFTPCreateParsedResourceListingTest, UsesWholeLinesOnlyAndPassesOverWhatItCannotRead) {
    // passedOver is true when a whole line was used but read as nothing. It is false for total
    // lines and blank lines, for input without a line end, and for -1.
    struct Case {
        std::string bytes;
        long used;
        bool passedOver;
    };
    // Only the first line counts: "total 12\r\nrest" uses its 10 bytes and leaves "rest". A line
    // is passed over for a field out of range or of the wrong kind: day 32, 24:00, 13 with PM, the
    // mode letter z, a size above the largest std::uint64_t, a DOS tag other than <DIR>, or no
    // name after the size or <DIR>. A line of exactly maximumListingLineLength bytes plus its end
    // is passed over as usual; one byte more, or a megabyte with no line end, gives -1.
    const Case cases[] = {
        {"total 12\r\nrest", 10, false},
        {"insgesamt 12\n", 13, false},
        {"\r\n", 2, false},
        {"   \n", 4, false},
        {"", 0, false},
        {"total 12", 0, false},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 no line end yet", 0, false},
        {"hello world\n", 12, true},
        {"-rw-r--r-- 1 o g five Jun 30 2016 x\n", 36, true},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016\n", 31, true},
        {"-rw-r--r-- 1 o g 5 Jun 32 2016 x\n", 33, true},
        {"-rw-r--r-- 1 o g 5 Jun 30 24:00 x\n", 34, true},
        {"-rwxrwxrwz 1 o g 5 Jun 30 2016 x\n", 33, true},
        {"-rw-r--r-- 1 o g 99999999999999999999 Jun 30 2016 x\n", 52, true},
        // A name holding "\n" splits its line in two that cannot be read.
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 \nm.mp3\r\n", 32, true},
        {"m.mp3\r\n", 7, true},
        {"01-16-23 garbage\n", 17, true},
        {"13-16-23  09:12PM  <DIR> x\n", 27, true},
        {"01-16-23  13:12PM  <DIR> x\n", 27, true},
        {"01-16-23  09:12PM  <FILE> x\n", 28, true},
        {"01-16-23  09:12PM  <DIR>\n", 25, true},
        {"01-16-23  09:12PM  <DIR>    \n", 29, true},
        {"01-16-23  09:12PM  1234\n", 24, true},
        {"01-16-23  09:12PM  1234 \n", 25, true},
        {std::string(maximumListingLineLength, 'x') + "\r\n", static_cast<long>(maximumListingLineLength) + 2,
         true},
        {std::string(maximumListingLineLength + 1, 'x') + "\n", -1, false},
        {std::string(1 << 20, 'x'), -1, false},
    };
    for (const Case& example : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(example.bytes.data());
        const auto reading = readFTPListingLine(bytes, example.bytes.size());
        EXPECT_EQ(reading.used, example.used) << example.bytes.substr(0, 60);
        EXPECT_EQ(reading.passedOver, example.passedOver) << example.bytes.substr(0, 60);
        EXPECT_FALSE(reading.entry) << example.bytes.substr(0, 60);
        // The public function must report the same count for the same bytes, so both entry points
        // agree on how far to advance.
        EXPECT_EQ(readFirstLine(example.bytes).used, example.used) << example.bytes.substr(0, 60);
    }
}

// Servers list in other dialects and languages. "*" before a date: the year is the one a date without year
// is read in (compared without it); no date: the line names one no reader knows.
TEST(CFFTPCreateParsedResourceListingTest, ReadsOtherDialectsAndLanguages) {
    // date is the expected UTC text, or empty when modDate must be left out.
    struct Case {
        std::string line;
        std::string nameBytes;
        FTPResourceType type;
        std::uint64_t size;
        std::optional<std::string> owner;
        std::optional<std::string> date;
    };
    const auto file = FTPResourceType::file;
    // The "+0100" offset is taken off, so 10:00 local reads as 09:00 UTC, and an ISO date with no
    // time reads as midnight. "Dez" reads as December. A month word the reader does not know
    // leaves modDate empty while name, size and owner still read. On NetWare lines the owner
    // follows the bracketed rights, and the blanks before the name are not part of it. An owner
    // may hold a blank.
    const Case cases[] = {
        {"-rw-r--r-- 1 u g 4 2024-01-02 10:00 iso.mp3\n", "iso.mp3", file, 4, "u", "2024-01-02 10:00"},
        {"-rw-r--r-- 1 u g 4 2024-01-02 10:00:59.123456789 +0100 full iso.mp3\n", "full iso.mp3", file, 4,
         "u", "2024-01-02 09:00"},
        {"-rw-r--r-- 1 u g 4 2020-05-06 old.mp3\n", "old.mp3", file, 4, "u", "2020-05-06 00:00"},
        {"-rw-r--r-- 1 u g 4 01-02 10:00 recent.mp3\n", "recent.mp3", file, 4, "u", "*01-02 10:00"},
        {"-rw-r--r-- 1 u g 4 Dez 02 10:00 dez.mp3\n", "dez.mp3", file, 4, "u", "*12-02 10:00"},
        {"-rw-r--r-- 1 u g 4 M\xC3\xA4r 02  2023 utf8.mp3\n", "utf8.mp3", file, 4, "u", "2023-03-02 00:00"},
        {"-rw-r--r-- 1 u g 4 M\xC3\x84R 02  2023 capitals.mp3\n", "capitals.mp3", file, 4, "u",
         "2023-03-02 00:00"},
        {"-rw-r--r-- 1 u g 4 M\xE4r 02  2023 latin1.mp3\n", "latin1.mp3", file, 4, "u", "2023-03-02 00:00"},
        {"-rw-r--r-- 1 u g 4  2 d\xC3\xA9"
         "c.  2021 day first.mp3\n",
         "day first.mp3", file, 4, "u", "2021-12-02 00:00"},
        {"-rw-r--r-- 1 u g 4 12\xE6\x9C\x88  2  2021 sign.mp3\n", "sign.mp3", file, 4, "u",
         "2021-12-02 00:00"},
        {"-rw-r--r-- 1 u g 4 Xyz 02 10:00 unknown.mp3\n", "unknown.mp3", file, 4, "u", std::nullopt},
        {"-rw-r--r-- 1 u g 4 \xD0\xB4\xD0\xB5\xD0\xBA 02 2021 cyrillic.mp3\n", "cyrillic.mp3", file, 4, "u",
         std::nullopt},
        {"- [RWCEAFMS] user 4 Jan 02  2020    netware.mp3\r\n", "netware.mp3", file, 4, "user",
         "2020-01-02 00:00"},
        {"d [R----F--] supervisor 512 Jan 16 2021    login\r\n", "login", FTPResourceType::folder, 512,
         "supervisor", "2021-01-16 00:00"},
        {"-rw-r--r--   1 CORP\\user one  domain users      4 Jan 02  2020 blanks.mp3\n", "blanks.mp3", file,
         4, "CORP\\user one", "2020-01-02 00:00"},
        {"-rw-r--r--   1 root     staff   4 Jan 02  2020 padded.mp3\n", "padded.mp3", file, 4, "root",
         "2020-01-02 00:00"},
        // An owner word, a group that could be a day and a size that could be a year: the known month wins.
        {"-rw-r--r-- 1 ftp 20 2016 Jan 02 2020 guard.mp3\n", "guard.mp3", file, 2016, "ftp",
         "2020-01-02 00:00"},
        {"2023-01-16  21:12  1234 dos.mp3\r\n", "dos.mp3", file, 1234, std::nullopt, "2023-01-16 21:12"},
        // A lone "\r" or a tab belongs to the name.
        {"-rw-r--r-- 1 u g 4 Jan 02 2020 a.mp3\rtail.mp3\r\n", "a.mp3\rtail.mp3", file, 4, "u",
         "2020-01-02 00:00"},
        {"-rw-r--r-- 1 u g 4 Jan 02 2020 tab\tname.mp3\r\n", "tab\tname.mp3", file, 4, "u",
         "2020-01-02 00:00"},
    };
    for (const Case& example : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(example.line.data());
        const auto reading = readFTPListingLine(bytes, example.line.size());
        EXPECT_EQ(reading.used, static_cast<long>(example.line.size())) << example.line;
        ASSERT_TRUE(reading.entry) << example.line;
        EXPECT_EQ(reading.entry->nameBytes, example.nameBytes) << example.line;
        EXPECT_EQ(reading.entry->type, example.type) << example.line;
        EXPECT_EQ(reading.entry->size, example.size) << example.line;
        EXPECT_EQ(reading.entry->owner, example.owner) << example.line;
        if (!example.date) {
            EXPECT_FALSE(reading.entry->modDate) << example.line;
            continue;
        }
        ASSERT_TRUE(reading.entry->modDate) << example.line;
        const std::string read = utcText(*reading.entry->modDate);
        // A "*" date leaves out its year, so both sides are compared from the month on: substr(5)
        // drops "YYYY-" and substr(1) drops the "*". The year depends on the day the test runs.
        if (example.date->front() == '*') {
            EXPECT_EQ(read.substr(5), example.date->substr(1)) << example.line;
        } else {
            EXPECT_EQ(read, *example.date) << example.line;
        }
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ALineSplitOverTwoReadsWaitsForItsEnd) {
    const std::string line = "-rw-r--r--   1 writer   writer         42 Jan 02  2020 a b.mp3\r\n";
    // The first 30 bytes end inside the owner field with no line end, so nothing is used and no
    // entry is made; a caller keeps the bytes and calls again once more arrive.
    const Reading first = readFirstLine(line.substr(0, 30));
    EXPECT_EQ(first.used, 0);
    EXPECT_FALSE(first.entry);
    const Reading second = readFirstLine(line);
    // Given the whole line, the name keeps its inner blank and leaves out "\r\n".
    EXPECT_EQ(second.used, static_cast<long>(line.size()));
    ASSERT_TRUE(second.entry);
    EXPECT_EQ(second.entry->name, "a b.mp3");
}

TEST(CFFTPCreateParsedResourceListingTest, AListingReadsTheSameInAnyPieces) {
    // The listing mixes a total line, a "." entry, a DOS line among Unix ones, and a link.
    const std::string listing = "total 3\r\n"
                                "drwxr-xr-x   2 writer   writer       4096 Jan 02  2020 .\r\n"
                                "drwxr-xr-x   2 writer   writer       4096 Jan 02  2020 Music\r\n"
                                "-rw-r--r--   1 writer   writer     104857 Feb 03  2021 one.mp3\r\n"
                                "01-16-23  09:12PM       <DIR>          Some Folder\r\n"
                                "lrwxrwxrwx   1 writer   writer          2 Mar 03  2018 up -> ..\r\n";
    // "total 3" gives no name, "." is kept as an entry, and the link gives its own name, not its
    // target.
    const std::vector<std::string> names = {".", "Music", "one.mp3", "Some Folder", "up"};
    // One-byte pieces end between "\r" and "\n", where the reader must wait because a lone "\r"
    // belongs to a name. Pieces of 7 split lines inside fields, and the last size delivers the
    // whole listing at once.
    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, listing.size()}) {
        std::vector<std::string> read;
        for (const FTPListingEntry& entry : readListingInPieces(listing, pieceSize))
            read.push_back(entry.name);
        EXPECT_EQ(read, names) << "pieces of " << pieceSize;
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ALastLineWithoutLineEndIsReadOnceALineEndIsAdded) {
    const std::string last = "-rw-r--r-- 1 o g 5 Jun 30 2016 last.mp3";
    // Without a line end the parser cannot tell that the name is complete, so it uses nothing; at
    // the end of a stream a caller must add the line end itself.
    EXPECT_EQ(readFirstLine(last).used, 0);
    const Reading reading = readFirstLine(last + "\n");
    ASSERT_TRUE(reading.entry);
    EXPECT_EQ(reading.entry->name, "last.mp3");
}

} // namespace
