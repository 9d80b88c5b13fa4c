#include "cloud/sugarsync/SugarSyncServerURL.h"

#include <gtest/gtest.h>

namespace {

TEST(SugarSyncServerURLTest, OnlyAbsoluteWebAddressesAreTaken) {
    struct Case {
        std::string text;
        bool taken;
    };
    for (const Case& test : {
             Case{"https://api.sugarsync.com/folder/:sc:1:2", true},
             Case{"http://127.0.0.1:8080/user/1?x=1&y=%20#z", true},
             Case{"HTTPS://API.SUGARSYNC.COM/a", true},
             Case{"https://[::1]:8080/a", true},
             Case{"", false},
             Case{"not a url", false},
             Case{"/folder/relative", false},
             Case{"file:///etc/passwd", false},
             Case{"ftp://example.com/x", false},
             Case{"javascript:alert(1)", false},
             Case{"https://", false},
             Case{"https:///path", false},
             Case{"https://@/path", false},
             Case{"https://a b/c", false},
             Case{"https://example.com/%zz", false},
             Case{"https://example.com/%4", false},
             Case{"https://example.com/a\x01", false},
             Case{"https://example.com/a\nb", false},
             Case{"https://example.com/K\xc3\xb6ln", false},
         }) {
        const auto url = serverURLFromText(test.text);
        EXPECT_EQ(url.has_value(), test.taken) << test.text;
        if (url) {
            EXPECT_EQ(url->absoluteString(), test.text) << "kept as given";
        }
    }
}

} // namespace
