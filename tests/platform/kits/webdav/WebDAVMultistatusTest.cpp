#include "platform/kits/webdav/WebDAVMultistatus.h"
#include "platform/net/URLError.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

// One response element of a multistatus with the D: prefix, its properties in a 200 propstat.
std::string response(const std::string& href, const std::string& properties) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + properties +
           "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

std::string multistatus(const std::string& responses) {
    return R"(<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">)" + responses +
           "</D:multistatus>";
}

const std::string folder = "<D:resourcetype><D:collection/></D:resourcetype>";

Result<std::vector<WebDAVEntry>> read(const std::string& document) {
    return entriesFromMultistatus(dataFromString(document));
}

TEST(WebDAVMultistatusTest, BytesNotOfTheDeclaredEncodingAreUnreadableAndNeverPrinted) {
    const std::string body =
        "<D:multistatus xmlns:D=\"DAV:\">" + response("/dav/a\xff\xfe.mp3", "") + "</D:multistatus>";
    for (const std::string encoding : {"ISO-2022-JP", "Shift_JIS", "EUC-JP"}) {
        SCOPED_TRACE(encoding);
        testing::internal::CaptureStderr();
        const auto entries = read("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + body);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << "a server's bytes reached the terminal";
        ASSERT_FALSE(entries);
        EXPECT_TRUE(hasURLErrorCode(entries.error(), URLErrorCode::badServerResponse))
            << entries.error().localizedDescription;
    }
}

TEST(WebDAVMultistatusTest, ReadsEntriesAsAServerSendsThem) {
    const auto entries = read(multistatus(
        response("/dav/", folder + "<D:displayname></D:displayname>") +
        response("/dav/Sub%20Folder/",
                 folder + "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>") +
        response("http://127.0.0.1:8080/dav/100%25%20%231%3F.mp3",
                 "<D:resourcetype/><D:displayname>Hundred</D:displayname><D:getcontentlength>1536</"
                 "D:getcontentlength>"
                 "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>"
                 "<D:getcontenttype>audio/mpeg</D:getcontenttype><D:supportedlock><D:lockentry/></"
                 "D:supportedlock>")));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_TRUE((*entries)[0].isCollection);
    EXPECT_EQ((*entries)[0].displayName, "dav");
    EXPECT_EQ((*entries)[1].path, "/dav/Sub Folder/");
    EXPECT_EQ((*entries)[1].displayName, "Sub Folder");
    EXPECT_TRUE((*entries)[1].isCollection);
    ASSERT_TRUE((*entries)[1].modificationDate);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*(*entries)[1].modificationDate), 784111777);
    const WebDAVEntry& file = (*entries)[2];
    EXPECT_FALSE(file.isCollection);
    EXPECT_EQ(file.path, "/dav/100% #1?.mp3");
    EXPECT_EQ(file.displayName, "Hundred");
    EXPECT_EQ(file.contentLength, 1536);
}

TEST(WebDAVMultistatusTest, RecognisesElementsByNamespaceNotPrefix) {
    const std::string document =
        R"(<?xml version="1.0"?><multistatus xmlns="DAV:" xmlns:x="urn:other"><response>)"
        R"(<x:href>/wrong</x:href><href>/a.mp3</href>)"
        R"(<propstat><prop><x:displayname>wrong</x:displayname><getcontentlength>7</getcontentlength>)"
        R"(<resourcetype><x:collection/></resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat>)"
        R"(</response><x:response><href>/other</href></x:response></multistatus>)";
    const auto entries = read(document);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].path, "/a.mp3");
    EXPECT_EQ((*entries)[0].displayName, "a.mp3");
    EXPECT_EQ((*entries)[0].contentLength, 7);
    EXPECT_FALSE((*entries)[0].isCollection);

    const auto otherNamespace =
        read(R"(<?xml version="1.0"?><D:multistatus xmlns:D="urn:not-dav"></D:multistatus>)");
    EXPECT_FALSE(otherNamespace);
}

TEST(WebDAVMultistatusTest, TakesOnlyTheSuccessfulPropstat) {
    const std::string document = multistatus(
        "<D:response><D:href>/a.mp3</D:href>"
        "<D:propstat><D:prop><D:getcontentlength>10</D:getcontentlength></D:prop>"
        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
        "<D:propstat><D:prop><D:displayname>ghost</D:displayname><D:getcontentlength>99</D:getcontentlength>"
        "<D:resourcetype><D:collection/></D:resourcetype></D:prop>"
        "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>"
        "<D:response><D:href>/forbidden</D:href><D:status>HTTP/1.1 403 Forbidden</D:status></D:response>"
        "<D:response><D:href>/only-404</D:href><D:propstat><D:prop><D:displayname>x</D:displayname></D:prop>"
        "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>");
    const auto entries = read(document);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].displayName, "a.mp3");
    EXPECT_EQ((*entries)[0].contentLength, 10);
    EXPECT_FALSE((*entries)[0].isCollection);
}

TEST(WebDAVMultistatusTest, HostileHrefsAndNamesComeThroughAsTextOnly) {
    const std::string longName(300, 'n');
    const auto entries = read(
        multistatus(response("/../x", "") + response("/a%2Fb", "") + response("%2e%2e", "") +
                    response("/bad%zz", "") + response("/a%1B%5B31mred", "") +
                    response("/newline", "<D:displayname>two&#10;lines</D:displayname>") +
                    response("/long", "<D:displayname>" + longName + "</D:displayname>") +
                    response("/length", "<D:getcontentlength>-5</D:getcontentlength>") +
                    response("/huge", "<D:getcontentlength>99999999999999999999999</D:getcontentlength>")));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 8u); // the undecodable href is left out
    EXPECT_EQ((*entries)[0].path, "/../x");
    EXPECT_EQ((*entries)[0].displayName, "x");
    EXPECT_EQ((*entries)[1].path.segments(), std::vector<std::string>{"a/b"})
        << "an escaped slash stays in its segment";
    EXPECT_EQ((*entries)[2].path, "..");
    EXPECT_EQ((*entries)[3].displayName, "a\x1b[31mred");
    EXPECT_EQ((*entries)[4].displayName, "two\nlines");
    EXPECT_EQ((*entries)[5].displayName, longName);
    EXPECT_EQ((*entries)[6].contentLength, 0);
    EXPECT_EQ((*entries)[7].contentLength, 0);
}

TEST(WebDAVMultistatusTest, RefusesDocumentsThatAreNotSoundMultistatus) {
    const std::string sound = multistatus(response("/a", ""));
    const std::string bomb =
        R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>)"
        R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>&b;</D:href></D:response></D:multistatus>)";
    const std::string external = R"(<?xml version="1.0"?><!DOCTYPE m SYSTEM "http://127.0.0.1:1/x.dtd">)"
                                 R"(<D:multistatus xmlns:D="DAV:"/>)";
    for (const std::string& document : {
             std::string(),
             std::string("not xml at all"),
             sound.substr(0, sound.size() / 2),
             sound.substr(0, sound.size() - 1),
             std::string(R"(<D:multistatus xmlns:D="DAV:"><D:response></D:multistatus>)"),
             std::string(R"(<html><body>It works</body></html>)"),
             bomb,
             external,
             multistatus(response("/a", "<D:displayname>&undefined;</D:displayname>")),
             // XML 1.0 has no place for control characters but tab and line ends, raw or as references.
             multistatus(response("/a", "<D:displayname>a\x1b[31mred</D:displayname>")),
             multistatus(response("/a", "<D:displayname>a&#27;red</D:displayname>")),
             multistatus(
                 response("/a", "<D:displayname>" + std::string(70 * 1024, 'x') + "</D:displayname>")),
         }) {
        const auto entries = read(document);
        ASSERT_FALSE(entries) << document.substr(0, 80);
        EXPECT_TRUE(hasURLErrorCode(entries.error(), URLErrorCode::badServerResponse));
    }
    EXPECT_TRUE(read(multistatus("")));
}

TEST(WebDAVMultistatusTest, ReadsTwentyThousandEntries) {
    std::string responses;
    for (int index = 0; index < 20000; ++index)
        responses += response("/dav/file%20" + std::to_string(index) + ".mp3",
                              "<D:getcontentlength>" + std::to_string(index) + "</D:getcontentlength>");
    const auto entries = read(multistatus(responses));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 20000u);
    EXPECT_EQ(entries->back().displayName, "file 19999.mp3");
    EXPECT_EQ(entries->back().contentLength, 19999);
}

TEST(WebDAVMultistatusTest, ListingLeavesOutTheFolderAndHiddenNames) {
    const auto entry = [](std::string path, std::string name) {
        WebDAVEntry made;
        made.path = std::move(path);
        made.displayName = std::move(name);
        return made;
    };
    const std::vector<WebDAVEntry> entries = {
        entry("/dav/sub", "sub"),         entry("/dav/sub/.hidden", ".hidden"),
        entry("/dav/sub/a.mp3", "a.mp3"), entry("/dav/sub/x", ".x"),
        entry("/dav/sub/b/", "b"),        entry("..", "..")};
    const auto listing = listingEntries(entries, "/dav/sub/");
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0].displayName, "a.mp3");
    EXPECT_EQ(listing[1].displayName, "b");
    EXPECT_EQ(listingEntries(entries, "/dav/sub").size(), 2u);
}

TEST(WebDAVEntryTest, SizeTexts) {
    const struct {
        std::int64_t length;
        const char* text;
    } cases[] = {
        {0, "Empty"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.000 GB"},
        {5LL * 1073741824 / 2, "2.500 GB"},
    };
    for (const auto& example : cases) {
        WebDAVEntry entry;
        entry.contentLength = example.length;
        EXPECT_EQ(entry.sizeText(), example.text) << example.length;
    }
}

TEST(WebDAVEntryTest, ModificationTextInTheDevicesTimeZone) {
    WebDAVEntry entry;
    EXPECT_EQ(entry.modificationText(), "");
    const std::time_t seconds = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    entry.modificationDate = std::chrono::system_clock::from_time_t(seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_EQ(entry.modificationText(), expected);
}

} // namespace
