#include "platform/security/PasswordHash.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(PasswordHashTest, ARecordKeepsNoDigitsAndMatchesOnlyItsSecret) {
    const auto record = PasswordHash::makeRecord("4821");
    ASSERT_TRUE(record);
    EXPECT_TRUE(std::regex_match(
        *record, std::regex(R"(pbkdf2-sha256\$100000\$[A-Za-z0-9+/=]{24}\$[A-Za-z0-9+/=]{44})")))
        << *record;
    EXPECT_EQ(record->find("4821"), std::string::npos);
    EXPECT_TRUE(PasswordHash::matches("4821", *record));
    for (const char* wrong : {"4822", "482", "48210", "", "1284"})
        EXPECT_FALSE(PasswordHash::matches(wrong, *record)) << wrong;
}

TEST(PasswordHashTest, EachRecordHasItsOwnSalt) {
    EXPECT_NE(PasswordHash::makeRecord("0000"), PasswordHash::makeRecord("0000"));
}

TEST(PasswordHashTest, RecordsThatDoNotReadMatchNothing) {
    const std::string record = *PasswordHash::makeRecord("1234");
    const auto field = [&record](int index) {
        std::size_t start = 0;
        for (int skipped = 0; skipped < index; ++skipped)
            start = record.find('$', start) + 1;
        return record.substr(start, record.find('$', start) - start);
    };
    const std::string salt = field(2);
    const std::string hash = field(3);
    for (const std::string& broken : std::vector<std::string>{
             "1234",                                                // digits as they were typed
             "",                                                    // nothing
             "pbkdf2-sha1$100000$" + salt + "$" + hash,             // another scheme
             "pbkdf2-sha256$1$" + salt + "$" + hash,                // too few rounds
             "pbkdf2-sha256$99999999999$" + salt + "$" + hash,      // rounds that do not fit
             "pbkdf2-sha256$10000000$" + salt + "$" + hash,         // seconds of work for each check
             "pbkdf2-sha256$100000x$" + salt + "$" + hash,          // rounds that are not a number
             "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(4), // a cut hash
             "pbkdf2-sha256$100000$$" + hash,                       // no salt
             "pbkdf2-sha256$100000$" + salt + "$" + hash + "$more", // a field too many
             "pbkdf2-sha256$100000$*not-base64*$" + hash,           // salt not in Base64
         }) {
        EXPECT_FALSE(PasswordHash::matches("1234", broken)) << broken;
        EXPECT_FALSE(PasswordHash::isRecord(broken)) << broken;
    }
    EXPECT_TRUE(PasswordHash::isRecord(record));
}

} // namespace
