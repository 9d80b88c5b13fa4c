#include "cloud/sugarsync/SugarSyncResourceURL.h"

#include <gtest/gtest.h>

namespace {

TEST(SugarSyncResourceURLTest, TheDsidIsOnePathComponentWithColonsForSlashes) {
    const URL service = URL::URLWithString("https://api.sugarsync.com");
    struct Case {
        std::string kind;
        std::string dsid;
        std::string url;
    };
    for (const Case& test : {
             Case{"file", "/sc/566494/6552993_66025",
                  "https://api.sugarsync.com/file/:sc:566494:6552993_66025"},
             Case{"folder", "/a/b", "https://api.sugarsync.com/folder/:a:b"},
             Case{"workspace", "plain", "https://api.sugarsync.com/workspace/plain"},
             Case{"folder", "/../..", "https://api.sugarsync.com/folder/:..:.."},
             Case{"folder", "..", "https://api.sugarsync.com/folder/%2E%2E"},
             Case{"folder", ".", "https://api.sugarsync.com/folder/%2E"},
             Case{"file", "a b?c#d&e=f", "https://api.sugarsync.com/file/a%20b%3Fc%23d%26e%3Df"},
             Case{"file", "%2F..%2F", "https://api.sugarsync.com/file/%252F..%252F"},
             Case{"file", "K\xc3\xb6ln\\x", "https://api.sugarsync.com/file/K%C3%B6ln%5Cx"},
             Case{"file", "", "https://api.sugarsync.com/file/"},
         }) {
        EXPECT_EQ(resourceURLForDsid(service, test.kind, test.dsid).absoluteString(), test.url) << test.dsid;
    }
    EXPECT_EQ(resourceURLForDsid(URL::URLWithString("http://127.0.0.1:4000/"), "file", "/x").absoluteString(),
              "http://127.0.0.1:4000/file/:x");
}

} // namespace
