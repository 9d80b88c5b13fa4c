#include "cloud/ftp/FTPListingReader.h"
#include "cloud/ftp/FTPSettingViewController.h"
#include "cloud/ftp/ListController.h"
#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

#include <gtest/gtest.h>

namespace {

FTPListingEntry entryNamed(const std::string& name) {
    FTPListingEntry entry;
    entry.name = name;
    entry.nameBytes = name;
    entry.type = FTPResourceType::file;
    entry.size = 3;
    return entry;
}

TEST(FTPListingReaderTest, ANameIsReadAsUTF8WhenItIsAndAsMacOSRomanOtherwise) {
    struct Case {
        std::string name;
        NSStringEncoding encoding;
        std::string expected;
    };
    const Case cases[] = {
        {"plain.mp3", NSUTF8StringEncoding, "plain.mp3"},
        {"caf\xC3\xA9.mp3", NSUTF8StringEncoding, "caf\xC3\xA9.mp3"},
        // Bytes that make a UTF-8 text when read as Mac OS Roman are a real name: they stay.
        {"\xC3\x83\xC2\xA9", NSUTF8StringEncoding, "\xC3\x83\xC2\xA9"},
        {"caf\x8E.mp3", NSUTF8StringEncoding, "caf\xC3\xA9.mp3"},
        {"caf\x8E.mp3", NSMacOSRomanStringEncoding, "caf\x8E.mp3"},
    };
    for (const auto& [name, encoding, expected] : cases) {
        const auto entry = entryNamed(name);
        auto wanted = entry;
        wanted.name = expected; // the bytes stay as listed

        EXPECT_EQ(ListController::entryByReencodingNameInEntry(entry, encoding), wanted) << name;
        EXPECT_EQ(FTPSettingViewController::entryByReencodingNameInEntry(entry, encoding), wanted) << name;
    }
}

TEST(FTPListingReaderTest, LinesSplitAnywhereAreReadOnceWholeAndTheLastOneAtTheEnd) {
    const std::string listing = "-rw-r--r--   1 owner    group    3 Jan 02 10:00 one.mp3\r\n"
                                "-rw-r--r--   1 owner    group    3 Jan 02 10:00 two.mp3";
    FTPListingReader reader;
    std::vector<FTPListingEntry> batch;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(listing.data());
    reader.append(bytes, 20);
    EXPECT_EQ(reader.parse(batch, false), FTPListingReader::Outcome::read);
    EXPECT_TRUE(batch.empty());
    reader.append(bytes + 20, listing.size() - 20);
    EXPECT_EQ(reader.parse(batch, false), FTPListingReader::Outcome::read);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(reader.parse(batch, true), FTPListingReader::Outcome::read);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1].name, "two.mp3");
}

// Lines that cannot be read are passed over, each counted; the entries on either side are read.
TEST(FTPListingReaderTest, LinesThatCannotBeReadArePassedOverCountedAndTold) {
    const std::string plain = "-rw-r--r--   1 owner    group    3 Jan 02 10:00 ";
    const std::string listing = plain + "a.mp3\r\n" + "not a listing line\r\n" + plain + "\nm.mp3\r\n" +
                                plain + "a.mp3\rtail.mp3\r\n" + plain + "z.mp3";
    FTPListingReader reader;
    std::vector<FTPListingEntry> batch;
    reader.append(reinterpret_cast<const std::uint8_t*>(listing.data()), listing.size());
    EXPECT_EQ(reader.parse(batch, true), FTPListingReader::Outcome::read);
    std::vector<std::string> names;
    for (const auto& entry : batch)
        names.push_back(entry.nameBytes);
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "a.mp3\rtail.mp3", "z.mp3"}));
    EXPECT_EQ(reader.passedOverLines(), 3u);
    EXPECT_EQ(reader.passedOverText(), "3 lines could not be read, the first \"not a listing line\"");

    reader.reset();
    EXPECT_EQ(reader.passedOverText(), "");
    const std::string tooLong =
        plain + std::string(maximumListingLineLength, 'n') + "\r\n" + plain + "z.mp3\r\n";
    batch.clear();
    reader.append(reinterpret_cast<const std::uint8_t*>(tooLong.data()), tooLong.size());
    EXPECT_EQ(reader.parse(batch, false), FTPListingReader::Outcome::notAListing);
    EXPECT_TRUE(batch.empty());
}

} // namespace
