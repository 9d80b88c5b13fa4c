#include "cloud/box/BoxFolderItems.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

Data bytes(const std::string& text) {
    return dataFromString(text);
}

// A listing around one entry object.
std::string page(const std::string& entry) {
    return R"({"total_count": 1, "entries": [)" + entry + R"(], "offset": 0, "limit": 100})";
}

// A file entry whose "size" member is written as that JSON text; none writes no member.
Result<BoxEntry> fileOfSize(const char* size) {
    const std::string member = size ? std::string(R"(, "size": )") + size : "";
    return BoxEntry::decode(bytes(R"({"type": "file", "id": "1", "name": "a")" + member + "}"));
}

} // namespace

TEST(BoxRecordsTest, AListingDecodesEveryFieldOfEveryEntryInOrder) {
    const auto decoded = BoxFolderItems::decode(bytes(R"({
        "total_count": 2, "offset": 0, "limit": 100, "order": [{"by": "type", "direction": "ASC"}],
        "entries": [
          {"type": "folder", "id": "11446498", "sequence_id": "1", "etag": "1", "name": "Pictures",
           "size": 629644, "created_at": "2012-12-12T10:53:43-08:00", "modified_at": "2012-12-12T11:15:04-08:00"},
          {"type": "file", "id": "12345", "name": "Contract.pdf", "unknown": {"x": [1, 2]},
           "file_version": {"type": "file_version", "id": "12345", "sha1": "134b65991ed521fcfe4724b7d814ab8ded5185dc"}}
        ]})"));
    ASSERT_TRUE(decoded) << decoded.error().localizedDescription;
    EXPECT_EQ(decoded->total_count(), 2);
    EXPECT_EQ(decoded->offset(), 0);
    EXPECT_EQ(decoded->limit(), 100);
    ASSERT_EQ(decoded->entries().size(), 2u);
    const BoxEntry& folder = decoded->entries()[0];
    EXPECT_EQ(folder.type(), "folder");
    EXPECT_FALSE(folder.isFile());
    EXPECT_EQ(folder.id(), "11446498");
    EXPECT_EQ(folder.name, "Pictures");
    EXPECT_EQ(folder.etag(), "1");
    EXPECT_EQ(folder.sequence_id(), "1");
    EXPECT_EQ(folder.size(), 629644.0f);
    EXPECT_EQ(folder.createdAt(), "2012-12-12T10:53:43-08:00");
    EXPECT_EQ(folder.modifiedAt(), "2012-12-12T11:15:04-08:00");
    EXPECT_FALSE(folder.file_version());
    const BoxEntry& file = decoded->entries()[1];
    EXPECT_TRUE(file.isFile());
    EXPECT_FALSE(file.size());
    EXPECT_FALSE(file.etag());
    ASSERT_TRUE(file.file_version());
    EXPECT_EQ(file.file_version()->id(), "12345");
    EXPECT_EQ(file.file_version()->sha1(), "134b65991ed521fcfe4724b7d814ab8ded5185dc");
    EXPECT_EQ(file.file_version()->type(), "file_version");
}

TEST(BoxRecordsTest, SizesAreReadAsThirtyTwoBitFloatingPointValues) {
    const struct {
        const char* size;
        std::optional<float> expected;
    } cases[] = {
        {"12345", 12345.0f},
        {"123456789", 123456792.0f}, // the nearest value 32 bits hold
        {"0.5", 0.5f},
        {"null", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.size);
        const auto entry = fileOfSize(testCase.size);
        ASSERT_TRUE(entry) << entry.error().localizedDescription;
        EXPECT_EQ(entry->size(), testCase.expected);
    }
    const auto missing = fileOfSize(nullptr);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->size());
}

// The same member also gives the exact byte count a download must come to, where the number states one.
TEST(BoxRecordsTest, AWholeSizeIsAlsoKeptAsTheExactByteCount) {
    const struct {
        const char* size;
        std::optional<float> shown;
        std::optional<std::uint64_t> declared;
    } cases[] = {
        {"12345", 12345.0f, 12345},
        {"20000001", 20000000.0f, 20000001}, // 32 bits lose the last digit; the count keeps it
        {"16777217", 16777216.0f, 16777217},
        {"9223372036854775807", 9223372036854775807.0f, 9223372036854775807u},
        {"0", 0.0f, 0},
        {"20000001.0", 20000000.0f, 20000001},
        {"2e7", 20000000.0f, 20000000},
        {"0.5", 0.5f, std::nullopt},
        {"20000001.5", 20000002.0f, std::nullopt},
        {"-1", -1.0f, std::nullopt},
        {"-20000001", -20000000.0f, std::nullopt},
        {"18446744073709551615", 18446744073709551615.0f, std::nullopt}, // past the signed 64-bit range
        {"1e30", 1e30f, std::nullopt},
        {"9007199254740993.0", 9007199254740992.0f, std::nullopt}, // past what a double counts exactly
        {"null", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.size);
        const auto entry = fileOfSize(testCase.size);
        ASSERT_TRUE(entry) << entry.error().localizedDescription;
        EXPECT_EQ(entry->size(), testCase.shown);
        EXPECT_EQ(entry->declaredBytes(), testCase.declared);
    }
    const auto missing = fileOfSize(nullptr);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->declaredBytes());
}

TEST(BoxRecordsTest, AnyBadPartFailsTheWholeDocumentAndTheErrorNamesIt) {
    const std::string good = R"({"type": "file", "id": "1", "name": "a.pdf"})";
    const struct {
        std::string body;
        std::string named;
    } cases[] = {
        {page(R"({"type": "file", "id": "1"})"), "entries[0].name is missing"},
        {page(R"({"type": "file", "id": "1", "name": null})"), "entries[0].name is missing"},
        {page(R"({"type": "file", "id": 1, "name": "a"})"), "entries[0].id is not a string"},
        {page(R"({"type": "file", "id": "1", "name": "a", "etag": 7})"), "entries[0].etag is not a string"},
        {page(R"({"type": "file", "id": "1", "name": "a", "size": "12"})"),
         "entries[0].size is not a number"},
        {page(R"({"type": "file", "id": "1", "name": "a", "file_version": "v1"})"),
         "entries[0].file_version is not an object"},
        {page(
             R"({"type": "file", "id": "1", "name": "a", "file_version": {"id": "1", "type": "file_version"}})"),
         "entries[0].file_version.sha1 is missing"},
        {page(R"({"type": "file", "id": "1", "name": "a", "size": 1e300})"),
         "entries[0].size is not a number a 32-bit"},
        {"[" + good + "]", "the document is not an object"},
        {R"({"entries": [)" + good + R"(], "offset": 0, "limit": 100})", "total_count is missing"},
        {R"({"entries": [)" + good + R"(], "total_count": 1, "limit": 100})", "offset is missing"},
        {R"({"entries": [)" + good + R"(], "total_count": 1, "offset": 0})", "limit is missing"},
        {R"({"entries": [)" + good + R"(], "total_count": 1, "offset": 0, "limit": 1.5})",
         "limit is not a whole number"},
        {R"({"entries": [)" + good + R"(], "total_count": "1", "offset": 0, "limit": 100})",
         "total_count is not a whole number"},
        {R"({"entries": {}, "total_count": 1, "offset": 0, "limit": 100})", "entries is not an array"},
        {R"({"entries": [)" + good + R"(, 3], "total_count": 1, "offset": 0, "limit": 100})",
         "entries[1] is not an object"},
        {R"({"entries": [)", "the body is not valid JSON"},
        {"", "the body is not valid JSON"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        const auto decoded = BoxFolderItems::decode(bytes(testCase.body));
        ASSERT_FALSE(decoded);
        EXPECT_NE(decoded.error().localizedDescription.find(testCase.named), std::string::npos)
            << decoded.error().localizedDescription;
    }
}

TEST(BoxRecordsTest, WholeNumbersWrittenWithAFractionOfZeroAreWholeNumbers) {
    const auto decoded = BoxFolderItems::decode(
        bytes(R"({"entries": [], "total_count": 3.0, "offset": 0, "limit": 9223372036854775807})"));
    ASSERT_TRUE(decoded) << decoded.error().localizedDescription;
    EXPECT_EQ(decoded->total_count(), 3);
    EXPECT_EQ(decoded->limit(), INT64_MAX);
    EXPECT_FALSE(BoxFolderItems::decode(
        bytes(R"({"entries": [], "total_count": 9223372036854775808, "offset": 0, "limit": 1})")));
}

TEST(BoxRecordsTest, OnlyTheNameOfAnEntryChangesAfterDecoding) {
    auto entry = BoxEntry::decode(bytes(R"({"type": "file", "id": "7", "name": "old.mp3"})"));
    ASSERT_TRUE(entry);
    BoxEntry copy = *entry;
    copy.name = "new.mp3";
    EXPECT_EQ(entry->name, "old.mp3");
    EXPECT_EQ(copy.name, "new.mp3");
    EXPECT_EQ(copy.id(), "7");
}
