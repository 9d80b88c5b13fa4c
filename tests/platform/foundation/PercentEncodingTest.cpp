/*
 * Tests for percent encoding and decoding, for splitting a query into decoded items and joining
 * them back, and for HTTPHeaderFields, whose names compare without regard to case.
 */
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/HTTPHeaderFields.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncodingTest, OnlyUnreservedCharactersStayAsTheyAre) {
    EXPECT_EQ(percentEncoded("AZaz09-._~"), "AZaz09-._~");
    // Every other ASCII punctuation mark becomes a percent sign and two uppercase hex digits.
    EXPECT_EQ(percentEncoded(" !\"#$%&'()*+,/:;<=>?@[\\]^`{|}"),
              "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D");
    // The length is given so that the leading NUL is kept; the two-byte UTF-8 character is encoded
    // byte by byte.
    EXPECT_EQ(percentEncoded(std::string("\0\r\n\xC3\xA9", 5)), "%00%0D%0A%C3%A9");
}

TEST(PercentEncodingTest, DecodingUndoesEncodingAndRefusesBrokenEscapes) {
    const std::string every = [] {
        std::string bytes;
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
        return bytes;
    }();
    // A round trip over all 256 byte values.
    EXPECT_EQ(percentDecoded(percentEncoded(every)), every);
    EXPECT_EQ(percentDecoded("a+b"), "a+b");
    // A plus sign turns into a space only when PlusSign::space is asked for; hex digits are
    // accepted in either case.
    EXPECT_EQ(percentDecoded("a+b", PlusSign::space), "a b");
    EXPECT_EQ(percentDecoded("%2b%2B"), "++");
    // An escape that is cut short or not hex makes the whole decode fail.
    for (const char* broken : {"%", "%4", "%G0", "a%0"})
        EXPECT_FALSE(percentDecoded(broken)) << broken;
}

TEST(PercentEncodingTest, QueriesSplitIntoDecodedItemsAndBack) {
    // The empty pair between the two ampersands is dropped. An item without "=" has no value,
    // while "=" with nothing after it gives an empty string. The bad escape drops only its own
    // item, and the repeated name keeps both items in order.
    const auto items = queryItemsFromQuery("a=1&&b=x%20y+z&flag&empty=&bad=%zz&a=2");
    EXPECT_EQ(items, (std::vector<URLQueryItem>{
                         {"a", "1"}, {"b", "x y z"}, {"flag", std::nullopt}, {"empty", ""}, {"a", "2"}}));
    // Spaces are joined back as %20, never as a plus sign.
    EXPECT_EQ(queryFromItems(items), "a=1&b=x%20y%20z&flag&empty=&a=2");
}

TEST(HTTPHeaderFieldsTest, NamesCompareWithoutCaseAndKeepTheirFirstPlace) {
    HTTPHeaderFields fields;
    fields.setValue("1", "Content-Type");
    fields.setValue("x", "X-Other");
    fields.setValue("2", "content-type");
    fields.addValue("a", "Accept");
    fields.addValue("b", "ACCEPT");
    // setValue on a name differing only in case replaces the value but keeps the first spelling
    // and place; addValue joins values with a bare comma.
    EXPECT_EQ(fields.fields(), (std::vector<HTTPHeaderFields::Field>{
                                   {"Content-Type", "2"}, {"X-Other", "x"}, {"Accept", "a,b"}}));
    EXPECT_EQ(fields.valueForName("CONTENT-TYPE"), "2");
    EXPECT_FALSE(fields.valueForName("X-Missing"));
    // When built from a list, repeated names are joined with a comma and a space.
    EXPECT_EQ(HTTPHeaderFields({{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}).valueForName("Set-Cookie"),
              "a=1, b=2");
}

} // namespace
