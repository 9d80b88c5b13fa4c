#include "platform/foundation/URL.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(URLTest, HostLeavesOutUserAndPort) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.example.com/2/files", "api.example.com"},
        {"http://127.0.0.1:8080/dav/", "127.0.0.1"},
        {"ftp://anna:secret@ftp.example.com:2121/", "ftp.example.com"},
        {"http://[::1]:8080/", "::1"},
        {"http://[fe80::1]/x?y", "fe80::1"},
        {"http://[::1", ""},
        {"myboxapp://callback?code=1", "callback"},
        {"no scheme here", ""},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(URL::URLWithString(address).host(), host) << address;
    EXPECT_EQ(URL::fileURLWithPath("/tmp/a.mp3").host(), "");
}

} // namespace
