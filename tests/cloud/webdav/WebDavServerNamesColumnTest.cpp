#include "WebDavScreenTest.h"

#include "platform/kits/webdav/WebDAVPath.h"
#include "shared/LandDownload.h"
#include "support/ServerNameTable.h"
#include "support/TemporaryFolder.h"
#include "support/WebDAVRecordingServer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

std::string response(const std::string& href, bool collection, std::size_t length = 0) {
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" +
           (collection ? "<d:resourcetype><d:collection/></d:resourcetype>"
                       : "<d:resourcetype/><d:getcontentlength>" + std::to_string(length) +
                             "</d:getcontentlength>") +
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

WebDAVScriptedAnswer multistatus(const std::string& folder, const std::string& responses) {
    return WebDAVScriptedAnswer{"PROPFIND",
                                folder,
                                207,
                                {{"Content-Type", "application/xml"}},
                                "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" +
                                    response(folder, true) + responses + "</d:multistatus>",
                                "",
                                0};
}

// The WebDAV column of the names table: rclone serving names as the bytes on its disk, and for the escaped
// slash, which no disk holds, a server of the test's own whose listing names "sub%2Fx" beside "sub/".
// The browser downloads files and opens folders; it neither deletes nor downloads trees.
class WebDavServerNamesColumnTest : public WebDavScreenTest,
                                    public testing::WithParamInterface<ServerNameCase> {
  protected:
    void SetUp() override {
        WebDavScreenTest::SetUp();
        if (GetParam().step != NameStep::DownloadFile && GetParam().step != NameStep::OpenFolder)
            GTEST_SKIP() << "the WebDAV browser has no deletion and no tree download";
        const bool folder = isFolderStep(GetParam().step);
        const std::string ending = folder ? "" : ".mp3";
        if (GetParam().name == ServerName::EscapedSlash) {
            actedOn = "sub/x" + ending;
            const std::size_t actedOnLength = std::strlen(actedOnContents);
            recording = std::make_unique<WebDAVRecordingServer>();
            recording->setAnswers({
                multistatus("/", response("/sub%2Fx.mp3", false, actedOnLength) + response("/sub/", true) +
                                     response("/sub%2Fx/", true)),
                multistatus("/sub%2Fx/", response("/sub%2Fx/in-acted-on.mp3", false, actedOnLength)),
                multistatus("/sub/x/", response("/sub/x/in-look-alike.mp3", false, 14)),
                WebDAVScriptedAnswer{"GET", "/sub%2Fx.mp3", 200, {}, actedOnContents, "", 0},
                WebDAVScriptedAnswer{"GET", "/sub/x.mp3", 200, {}, lookAlikeContents, "", 0},
            });
            const std::string base = recording->baseURL();
            reachOnLocalhost(std::stoi(base.substr(base.rfind(':') + 1)));
        } else {
            actedOn = "caf\xE9" + ending;
            rclone = std::make_unique<RcloneWebDAVServer>();
            put(actedOn, actedOnInnerFile, actedOnContents);
            if (GetParam().name == ServerName::NotUTF8BesideLookAlike)
                put("caf\xC3\x88" + ending, lookAlikeInnerFile, lookAlikeContents);
            serverBefore = filesBeneath(rclone->root());
            reachOnLocalhost(rclone->port());
        }
        storeAccount("http://localhost/");
    }

    void put(const std::string& name, const std::string& inner, const std::string& contents) {
        putEntryForStep(GetParam().step, rclone->root() + "/" + name, inner, contents);
    }

    int rowOf(const std::vector<WebDAVEntry>& entries) {
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].path.segments() == std::vector<std::string>{actedOn})
                return static_cast<int>(row);
        ADD_FAILURE() << "no row of the name";
        return -1;
    }

    // The targets the test's own server was asked for with that method.
    std::vector<std::string> targets(const std::string& method) {
        std::vector<std::string> found;
        for (const auto& request : recording->requests())
            if (request.method == method) found.push_back(request.target);
        return found;
    }

    std::string actedOn; // the one segment the listing gives the entry
    std::unique_ptr<RcloneWebDAVServer> rclone;
    std::unique_ptr<WebDAVRecordingServer> recording;
    std::map<std::string, std::string> serverBefore;
};

TEST_P(WebDavServerNamesColumnTest, ActsOnExactlyTheListedEntry) {
    auto browser = showBrowser();
    if (GetParam().step == NameStep::DownloadFile) {
        ASSERT_TRUE(driver.tapRow(1, rowOf(browser->arrFiles)));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        // Landed: something there, and no download still under its hidden name.
        ASSERT_TRUE(until([&] {
            const auto files = filesBeneath(documents());
            return !files.empty() && std::none_of(files.begin(), files.end(), [](const auto& file) {
                return file.first.starts_with('.');
            });
        }));
        // A "/" inside the name is no folder here.
        EXPECT_EQ(filesBeneath(documents()),
                  (std::map<std::string, std::string>{
                      {visibleFileName(webDAVShownName(actedOn)), actedOnContents}}));
    } else {
        ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrFolder)));
        ASSERT_TRUE(until([&] { return topBrowser() != browser && topBrowser() && !rowTitles(1).empty(); }));
        EXPECT_EQ(topBrowser()->title(), webDAVShownName(actedOn));
        EXPECT_EQ(rowTitles(1), std::vector<std::string>{actedOnInnerFile});
    }
    if (rclone) {
        EXPECT_EQ(filesBeneath(rclone->root()), serverBefore);
    } else if (GetParam().step == NameStep::DownloadFile) {
        EXPECT_EQ(targets("GET"), std::vector<std::string>{"/sub%2Fx.mp3"});
    } else {
        EXPECT_EQ(targets("PROPFIND"), (std::vector<std::string>{"/", "/sub%2Fx/"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, WebDavServerNamesColumnTest, testing::ValuesIn(serverNameTable()),
                         ServerNameCaseName());

} // namespace
