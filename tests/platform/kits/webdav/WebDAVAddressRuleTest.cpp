#include "platform/kits/webdav/WebDAVAddressRule.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WebDAVAddressRuleTest, AcceptsTheAccountFormsAddresses) {
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"http://host/", true},
        {"https://dav.example.org", true},
        {"http://a|b", true},
        {"http://192.168.1.20/remote.php/webdav/", true},
        {"https://my-server_1.example/dav", true},
        {"http:///", true},
        {"https://bücher.example/", true},
        {"https://例え.jp/", true},
        {"http://host", false},
        {"http://host:8080/", false},
        {"HTTP://host/", false},
        {"Https://host/", false},
        {"http://", false},
        {"ftp://host/", false},
        {"http://host/a b", false},
        {"http://host/~user", false},
        {"http://host/100%", false},
        {"http://host/?q=1", false},
        {"http://host/#top", false},
        {"http://user@host/", false},
        {" http://host/", false},
        {"http://host/\xff", false},
        {"", false},
    };
    for (const auto& example : cases)
        EXPECT_EQ(isAcceptableWebDAVAddress(example.address), example.accepted) << example.address;
}

TEST(WebDAVAddressRuleTest, StepsGrowLinearlyWithTheText) {
    // The text that takes a backtracking matcher of the pattern seconds: a long run and a refused end.
    const auto stepsFor = [](std::size_t runLength) {
        const auto verdict = checkWebDAVAddress("http://" + std::string(runLength, 'a') + "!");
        EXPECT_FALSE(verdict.accepted);
        return verdict.steps;
    };
    const std::size_t steps = stepsFor(5000);
    EXPECT_LE(steps, 5001u);
    EXPECT_EQ(stepsFor(10000), 2 * steps - 1);
    EXPECT_LE(checkWebDAVAddress("http://" + std::string(5000, 'a') + "/").steps, 5001u);
}

} // namespace
