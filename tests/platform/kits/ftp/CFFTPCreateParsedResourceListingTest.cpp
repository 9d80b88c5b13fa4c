#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Reading {
    long used = 0;
    std::optional<FTPListingEntry> entry;
};

Reading readFirstLine(const std::string& bytes) {
    Reading reading;
    reading.used = CFFTPCreateParsedResourceListing(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                    bytes.size(), reading.entry);
    return reading;
}

// "YYYY-MM-DD HH:MM" in UTC, through the C library, to compare dates by their calendar text.
std::string utcText(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
    return text;
}

// Feeds a listing in pieces of the given size the way a reader of a stream does: appends each piece,
// reads whole lines from the front, keeps the rest for the next piece.
std::vector<FTPListingEntry> readListingInPieces(const std::string& listing, std::size_t pieceSize) {
    std::vector<FTPListingEntry> entries;
    std::string pending;
    for (std::size_t offset = 0; offset < listing.size(); offset += pieceSize) {
        pending += listing.substr(offset, pieceSize);
        while (true) {
            const Reading reading = readFirstLine(pending);
            EXPECT_GE(reading.used, 0) << pending;
            if (reading.used <= 0) break;
            if (reading.entry) entries.push_back(*reading.entry);
            pending.erase(0, static_cast<std::size_t>(reading.used));
        }
    }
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
    for (const Case& example : cases) {
        const Reading reading = readFirstLine(example.line);
        EXPECT_EQ(reading.used, static_cast<long>(example.line.size())) << example.line;
        ASSERT_TRUE(reading.entry) << example.line;
        EXPECT_EQ(reading.entry->name, example.name) << example.line;
        EXPECT_EQ(reading.entry->type, example.type) << example.line;
        EXPECT_EQ(reading.entry->size, example.size) << example.line;
        EXPECT_EQ(reading.entry->owner, example.owner) << example.line;
        EXPECT_EQ(reading.entry->link, example.link) << example.line;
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
        EXPECT_EQ((*reading.entry).*kCFFTPResourceName, example.text) << example.line;
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ATimeWithoutYearIsTheLatestSuchDateUpToADayAhead) {
    const auto now = std::chrono::system_clock::now();
    const auto lineAt = [](Date date) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
        std::tm fields{};
        gmtime_r(&seconds, &fields);
        char text[64];
        std::strftime(text, sizeof text, "-rw-r--r-- 1 o g 1 %b %d %H:%M name\n", &fields);
        return std::string(text);
    };
    const Date yesterday = now - std::chrono::hours(24);
    const Reading recent = readFirstLine(lineAt(yesterday));
    ASSERT_TRUE(recent.entry);
    EXPECT_EQ(utcText(*recent.entry->modDate), utcText(yesterday));

    // Three days ahead cannot be this year's: it is last year's.
    const Date ahead = now + std::chrono::hours(72);
    const Reading older = readFirstLine(lineAt(ahead));
    ASSERT_TRUE(older.entry);
    const std::string aheadText = utcText(ahead);
    const int lastYear = std::stoi(aheadText.substr(0, 4)) - 1;
    EXPECT_EQ(utcText(*older.entry->modDate), std::to_string(lastYear) + aheadText.substr(4));
}

TEST(CFFTPCreateParsedResourceListingTest, ADateBeyondWhatADateHoldsIsLeftOut) {
    for (const std::string line :
         {"drwxr-xr-x 2 o g 8192 Jan 02 4040 Music\n", "01-16-9999  09:12PM  <DIR>  Music\n"}) {
        const Reading reading = readFirstLine(line);
        ASSERT_TRUE(reading.entry) << line;
        EXPECT_EQ(reading.entry->name, "Music");
        EXPECT_FALSE(reading.entry->modDate) << line;
    }
}

TEST(CFFTPCreateParsedResourceListingTest, UsesWholeLinesOnlyAndRefusesWhatItCannotRead) {
    struct Case {
        std::string bytes;
        long used;
    };
    const Case cases[] = {
        {"total 12\r\nrest", 10},
        {"\r\n", 2},
        {"   \n", 4},
        {"", 0},
        {"total 12", 0},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016 no line end yet", 0},
        {"hello world\n", -1},
        {"-rw-r--r-- 1 o g five Jun 30 2016 x\n", -1},
        {"-rw-r--r-- 1 o g 5 Jun 30 2016\n", -1},
        {"-rw-r--r-- 1 o g 5 Jun 32 2016 x\n", -1},
        {"-rw-r--r-- 1 o g 5 Jun 30 24:00 x\n", -1},
        {"-rwxrwxrwz 1 o g 5 Jun 30 2016 x\n", -1},
        {"-rw-r--r-- 1 o g 99999999999999999999 Jun 30 2016 x\n", -1},
        {"01-16-23 garbage\n", -1},
        {"13-16-23  09:12PM  <DIR> x\n", -1},
        {"01-16-23  13:12PM  <DIR> x\n", -1},
        {"01-16-23  09:12PM  <FILE> x\n", -1},
        {"01-16-23  09:12PM  <DIR>\n", -1},
        {std::string(1 << 20, 'x'), -1},
    };
    for (const Case& example : cases) {
        const Reading reading = readFirstLine(example.bytes);
        EXPECT_EQ(reading.used, example.used) << example.bytes.substr(0, 60);
        EXPECT_FALSE(reading.entry) << example.bytes.substr(0, 60);
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ALineSplitOverTwoReadsWaitsForItsEnd) {
    const std::string line = "-rw-r--r--   1 writer   writer         42 Jan 02  2020 a b.mp3\r\n";
    const Reading first = readFirstLine(line.substr(0, 30));
    EXPECT_EQ(first.used, 0);
    EXPECT_FALSE(first.entry);
    const Reading second = readFirstLine(line);
    EXPECT_EQ(second.used, static_cast<long>(line.size()));
    ASSERT_TRUE(second.entry);
    EXPECT_EQ(second.entry->name, "a b.mp3");
}

TEST(CFFTPCreateParsedResourceListingTest, AListingReadsTheSameInAnyPieces) {
    const std::string listing = "total 3\r\n"
                                "drwxr-xr-x   2 writer   writer       4096 Jan 02  2020 .\r\n"
                                "drwxr-xr-x   2 writer   writer       4096 Jan 02  2020 Music\r\n"
                                "-rw-r--r--   1 writer   writer     104857 Feb 03  2021 one.mp3\r\n"
                                "01-16-23  09:12PM       <DIR>          Some Folder\r\n"
                                "lrwxrwxrwx   1 writer   writer          2 Mar 03  2018 up -> ..\r\n";
    const std::vector<std::string> names = {".", "Music", "one.mp3", "Some Folder", "up"};
    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, listing.size()}) {
        std::vector<std::string> read;
        for (const FTPListingEntry& entry : readListingInPieces(listing, pieceSize))
            read.push_back(entry.name);
        EXPECT_EQ(read, names) << "pieces of " << pieceSize;
    }
}

TEST(CFFTPCreateParsedResourceListingTest, ALastLineWithoutLineEndIsReadOnceALineEndIsAdded) {
    const std::string last = "-rw-r--r-- 1 o g 5 Jun 30 2016 last.mp3";
    EXPECT_EQ(readFirstLine(last).used, 0);
    const Reading reading = readFirstLine(last + "\n");
    ASSERT_TRUE(reading.entry);
    EXPECT_EQ(reading.entry->name, "last.mp3");
}

} // namespace
