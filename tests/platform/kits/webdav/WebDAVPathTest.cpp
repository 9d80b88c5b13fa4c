#include "platform/kits/webdav/WebDAVPath.h"
#include "platform/kits/webdav/WebDAVServerAddress.h"
#include "platform/net/URLError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WebDAVPathTest, EscapesEverySegmentFromItsDecodedForm) {
    const struct {
        const char* decoded;
        const char* escaped;
    } cases[] = {
        {"/100% #1?.mp3", "/100%25%20%231%3F.mp3"},
        {"/Recordings/a b/", "/Recordings/a%20b/"},
        {"/%41", "/%2541"}, // an escape-looking name is a name, not an escape
        {"/a+b;c=d&e", "/a%2Bb%3Bc%3Dd%26e"},
        {"/Müller.mp3", "/M%C3%BCller.mp3"},
        {"/line\nbreak\x1b", "/line%0Abreak%1B"},
        {"relative/name", "/relative/name"},
        {"//a///b//", "/a/b/"},
        {"", "/"},
        {"/", "/"},
        {"/...", "/..."},
        {"/.hidden", "/.hidden"},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(webDAVEscapedPath(example.decoded), std::optional<std::string>(example.escaped))
            << example.decoded;
    }
}

TEST(WebDAVPathTest, RefusesDotSegments) {
    for (const char* path : {"/../x", "/a/./b", "..", "/a/..", "/a/../"})
        EXPECT_FALSE(webDAVEscapedPath(path)) << path;
}

// An href's segments are decoded one by one, and each is escaped as one again: "%2F" never becomes a
// separator and a byte that is not UTF-8 stays that byte.
TEST(WebDAVPathTest, AnHrefKeepsItsSegmentsBothWays) {
    const struct {
        const char* href;
        std::vector<std::string> segments;
        const char* requested;
    } cases[] = {
        {"/sub%2Fx.mp3", {"sub/x.mp3"}, "/sub%2Fx.mp3"},
        {"/a%2fb/c/", {"a/b", "c"}, "/a%2Fb/c/"},
        {"/caf%E9.mp3", {"caf\xE9.mp3"}, "/caf%E9.mp3"},
        {"/%2F", {"/"}, "/%2F"},
        {"/a%252Fb", {"a%2Fb"}, "/a%252Fb"},
    };
    for (const auto& example : cases) {
        const auto path = WebDAVPath::fromEscaped(example.href);
        ASSERT_TRUE(path) << example.href;
        EXPECT_EQ(path->segments(), example.segments) << example.href;
        EXPECT_EQ(webDAVEscapedPath(*path), std::optional<std::string>(example.requested)) << example.href;
        EXPECT_EQ(webDAVEscapedPath(WebDAVPath("/").appending(*path)),
                  std::optional<std::string>(example.requested))
            << example.href;
    }
    EXPECT_FALSE(WebDAVPath::fromEscaped("/a%zz"));
    EXPECT_EQ(WebDAVPath("/dav").appendingSegment("a/b").segments(),
              (std::vector<std::string>{"dav", "a/b"}));
}

// Where the shown text lands (a "/" in it as U+FF0F) is the landing rule's, shared by every road
// (LandDownloadTest).
TEST(WebDAVPathTest, ASegmentShowsAsText) {
    const struct {
        const char* segment;
        const char* shown;
    } cases[] = {
        {"take.mp3", "take.mp3"},
        {"caf\xC3\x88.mp3", "caf\xC3\x88.mp3"},
        {"caf\xE9.mp3", "caf\xEF\xBF\xBD.mp3"},
        {"sub/x.mp3", "sub/x.mp3"},
        {"\xC3/", "\xEF\xBF\xBD/"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(webDAVShownName(example.segment), example.shown) << example.segment;
}

TEST(WebDAVPathTest, CutsAServerPathByTheRootOnceOnlyWhereASegmentEnds) {
    const struct {
        const char* serverPath;
        const char* root;
        std::optional<std::string> within;
    } cases[] = {
        {"/dav/a", "/dav", "/a"},
        {"/dav/a", "/dav/", "/a"},
        {"/dav", "/dav", "/"},
        {"/dav/", "/dav", "/"},
        {"/dav/dav", "/dav", "/dav"},
        {"/dav/dav/", "/dav", "/dav/"},
        {"/dav/dav/b", "/dav", "/dav/b"},
        {"/davx/a", "/dav", std::nullopt},
        {"/da", "/dav", std::nullopt},
        {"/a/dav/b", "/dav", std::nullopt},
        {"dav/a", "/dav", std::nullopt},
        {"/a", "", "/a"},
        {"/a", "/", "/a"},
        {"a", "", std::nullopt},
    };
    for (const auto& example : cases)
        EXPECT_EQ(webDAVServerPathWithinRoot(example.serverPath, example.root), example.within)
            << example.serverPath << " in " << example.root;
}

TEST(WebDAVServerAddressTest, MakesTheAddressOfEachPathBeneathTheRoot) {
    const struct {
        const char* root;
        const char* path;
        const char* address;
    } cases[] = {
        {"https://example.org/dav/", "/", "https://example.org/dav/"},
        {"https://example.org/dav", "/sub/", "https://example.org/dav/sub/"},
        {"https://example.org/dav/", "/sub/a b.mp3", "https://example.org/dav/sub/a%20b.mp3"},
        {"https://example.org/dav/", "/dav", "https://example.org/dav/dav"},
        {"https://example.org/dav/", "/dav/", "https://example.org/dav/dav/"},
        {"https://example.org/dav/", "/dav/sub/a.mp3", "https://example.org/dav/dav/sub/a.mp3"},
        {"https://example.org/dav/", "/davx/a", "https://example.org/dav/davx/a"},
        {"https://example.org", "/100% #1?.mp3", "https://example.org/100%25%20%231%3F.mp3"},
        {"http://127.0.0.1:8080/my%20files/", "/x", "http://127.0.0.1:8080/my%20files/x"},
        {"http://127.0.0.1:8080/my%20files/", "/my files", "http://127.0.0.1:8080/my%20files/my%20files"},
        {"HTTPS://Example.org:8443/", "", "https://Example.org:8443/"},
    };
    for (const auto& example : cases) {
        const auto address = WebDAVServerAddress::addressWithRootURL(URL::URLWithString(example.root));
        ASSERT_TRUE(address) << example.root;
        const auto url = address->requestURL(example.path);
        ASSERT_TRUE(url) << example.path;
        EXPECT_EQ(url->absoluteString(), example.address) << example.root << " + " << example.path;
    }
}

TEST(WebDAVServerAddressTest, RefusesAddressesItCannotUseSafely) {
    const struct {
        const char* root;
        URLErrorCode code;
    } cases[] = {
        {"ftp://example.org/", URLErrorCode::unsupportedURL},
        {"https://user:secret@example.org/", URLErrorCode::badURL},
        {"https://example.org/dav?x=1", URLErrorCode::badURL},
        {"https://example.org/dav#top", URLErrorCode::badURL},
        {"https://example.org/%zz", URLErrorCode::badURL},
        {"https:///dav", URLErrorCode::badURL},
        {"example.org/dav", URLErrorCode::badURL},
        {"https://example.org:80a/", URLErrorCode::badURL},
    };
    for (const auto& example : cases) {
        const auto address = WebDAVServerAddress::addressWithRootURL(URL::URLWithString(example.root));
        ASSERT_FALSE(address) << example.root;
        EXPECT_TRUE(hasURLErrorCode(address.error(), example.code)) << example.root;
    }
}

TEST(WebDAVServerAddressTest, KnowsTheServerPathOfAPathAndItsOrigin) {
    const auto address =
        WebDAVServerAddress::addressWithRootURL(URL::URLWithString("https://Example.org/dav/"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->rootPath(), "/dav");
    EXPECT_EQ(address->serverPath("/"), "/dav/");
    EXPECT_EQ(address->serverPath("/dav/a/"), "/dav/dav/a/") << "a path within the root is never cut";
    EXPECT_EQ(address->serverPath("a"), "/dav/a");
    EXPECT_EQ(address->pathWithinRoot("/dav/dav/a/"), "/dav/a/") << "a server path is cut once";
    EXPECT_EQ(address->pathWithinRoot("/dav"), "/");
    EXPECT_EQ(address->pathWithinRoot("/elsewhere/a"), std::nullopt);
    EXPECT_FALSE(address->requestURL("/../etc"));

    EXPECT_TRUE(address->isSameOrigin(URL::URLWithString("https://example.org:443/other")));
    EXPECT_FALSE(address->isSameOrigin(URL::URLWithString("http://example.org/dav/")));
    EXPECT_FALSE(address->isSameOrigin(URL::URLWithString("https://example.org:8443/dav/")));
    EXPECT_FALSE(address->isSameOrigin(URL::URLWithString("https://example.org.evil/dav/")));
}

} // namespace
