/*
 * Tests the requests ODClient sends to a fake Microsoft Graph service and how it reads the
 * answers. It covers paged listings and their cap, next-link checks, downloads redirected to a
 * separate host, simple and session uploads, folder creation, delete, update, copy, sharing links,
 * error kinds and sign-out. Each test builds a client, starts one asynchronous call, and waits on
 * an atomic done flag that the completion sets last. It then inspects the fake's recorded requests
 * and stored entries. The result structs hand out completions that capture them by pointer, so
 * each struct must stay alive until its done flag is true.
 */
#include "ODClientTestSupport.h"

#include "support/TemporaryFolder.h"
#include "support/UploadFixture.h"

#include "platform/kits/ListingLimit.h"
#include "platform/security/Keychain.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// The item a completion handed over, once it has.
struct ItemResult {
    // Set after item and error, so a waiter that sees true can read both.
    std::atomic<bool> done = false;
    std::optional<ODItem> item;
    std::optional<ODError> error;
    // The returned completion captures this, so the struct must outlive the request it is handed
    // to.
    ODClient::ItemCompletion completion() {
        return [this](std::optional<ODItem> answered, std::optional<ODError> failed) {
            item = std::move(answered);
            error = std::move(failed);
            done = true;
        };
    }
};

struct ErrorResult {
    std::atomic<bool> done = false;
    std::optional<ODError> error;
    // Same rule as ItemResult: the completion holds this, and the done flag is set after the
    // error.
    ODClient::ErrorCompletion completion() {
        return [this](std::optional<ODError> failed) {
            error = std::move(failed);
            done = true;
        };
    }
};

// Parses without exceptions: a body that is not JSON becomes a discarded value that equals no
// expected object, so the test fails instead of throwing.
Json bodyOf(const RecordedRequest& request) {
    return Json::parse(request.body, nullptr, false);
}

TEST_F(ODClientTest, ChildrenAreAskedWithThumbnailsAndEveryPageIsFollowed) {
    for (int index = 1; index <= 5; ++index)
        fake().addFile("root", "take" + std::to_string(index) + ".mp3", "x");
    // Five files at two per page give three pages of 2, 2 and 1.
    fake().setPageSize(2);
    auto client = signedInClient();
    const auto listing = listAll(*client, "root");
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(listing.pages, 3);
    ASSERT_EQ(listing.items.size(), 5u);
    EXPECT_EQ(listing.items.front().name, "take1.mp3");
    EXPECT_EQ(listing.items.back().name, "take5.mp3");
    const auto requests = fake().graphServer().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1.0/me/drive/items/root/children?$expand=thumbnails");
    // The third request carries the skiptoken from the next link of the second page.
    EXPECT_EQ(requests[2].target, "/v1.0/me/drive/items/root/children?$expand=thumbnails&$skiptoken=4");
    for (const auto& request : requests)
        EXPECT_TRUE(request.header("Authorization").starts_with("Bearer EwA"));
}

TEST_F(ODClientTest, PagesCountTogetherTowardTheListingCap) {
    for (int index = 1; index <= 9; ++index)
        fake().addFile("root", "take" + std::to_string(index) + ".mp3", "x");
    fake().setPageSize(2);
    auto client = signedInClient();
    struct Case {
        ListingLimit limit;
        std::string told;
        int pages;
    };
    // The limits are bytes, entries and pages. With nine files at two per page, the entry cap of 5
    // is passed on the third page at 6 entries. The page cap of 2 is passed when the third page
    // arrives. One byte is passed by the first page, so only one page is fetched.
    const Case cases[] = {{{64 << 20, 5, 100}, "it went past 5 entries", 3},
                          {{64 << 20, 100, 2}, "it went past 2 pages", 3},
                          {{1, 100, 100}, "it went past 1 bytes", 1}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.told);
        // setCurrent returns the limit it replaces, which is put back right after the listing so
        // that later tests see the old cap.
        const ListingLimit previous = ListingLimit::setCurrent(item.limit);
        const auto listing = listAll(*client, "root");
        ListingLimit::setCurrent(previous);
        ASSERT_TRUE(listing.error);
        EXPECT_EQ(listing.error->localizedDescription,
                  std::string(ListingCount::passedTextStart) + ": " + item.told);
        EXPECT_EQ(listing.pages, item.pages) << "no page asked for after the cap";
    }
}

TEST_F(ODClientTest, ANextLinkIsFollowedOnlyBelowTheGraphAddressAndOnlyOnce) {
    auto client = signedInClient();
    const std::string first = fake().graphBaseURL() + "/me/drive/items/root/children?$expand=thumbnails";
    struct Case {
        std::string link;
        bool followed;
    };
    // A link is followed only when it lies under the Graph base address. Refused are another host
    // of the fake, a look-alike segment after the same host, a foreign host, and a link equal to
    // the first request.
    for (const auto& testCase :
         {Case{fake().graphBaseURL() + "/me/drive/items/root/children?$skiptoken=9", true},
          Case{fake().downloadServer().baseURL() + "/v1.0/me/drive/items/root/children", false},
          Case{fake().graphServer().baseURL() + "/v1.0.evil/children", false},
          Case{"https://graph.example/v1.0/me/drive/items/root/children", false}, Case{first, false}}) {
        SCOPED_TRACE(testCase.link);
        // One page with no items whose next link is the case's link; the client shows its decision
        // by whether it hands back a next request.
        fake().graphServer().answerNextRequestsWith(
            1, 200, Json{{"value", Json::array()}, {"@odata.nextLink", testCase.link}}.dump());
        std::atomic<bool> done = false;
        std::optional<ODChildrenRequest> next;
        client->getChildren(
            client->childrenRequest("root", ODThumbnailExpansion::thumbnails),
            [&](std::vector<ODItem>, std::optional<ODChildrenRequest> nextRequest, std::optional<ODError>) {
                next = nextRequest;
                done = true;
            });
        ASSERT_TRUE(waitFor(done));
        EXPECT_EQ(next.has_value(), testCase.followed);
    }
}

TEST_F(ODClientTest, ContentIsRedirectedToTheDownloadHostWhichGetsNoAuthorization) {
    const std::string bytes(300000, 'r');
    const std::string id = fake().addFile("root", "take.mp3", bytes);
    auto client = signedInClient();
    std::atomic<bool> done = false;
    std::string received;
    std::optional<ODError> failure;
    auto progress = client->download(client->contentRequestForItem(id),
                                     [&](std::optional<URL> location, std::optional<ODError> error) {
                                         if (location) received = readTextFile(location->path());
                                         failure = error;
                                         done = true;
                                     });
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(failure);
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(progress->fractionCompleted(), 1.0);
    // The graph request carries the token and is answered with a redirect; the request to the
    // content host must not carry it.
    const auto asked = fake().graphServer().requests().back();
    EXPECT_EQ(asked.target, "/v1.0/me/drive/items/" + id + "/content");
    EXPECT_TRUE(asked.hasHeader("Authorization"));
    const auto fetched = fake().downloadServer().requests().back();
    EXPECT_TRUE(fetched.path.starts_with("/content/"));
    EXPECT_FALSE(fetched.hasHeader("Authorization"));
}

TEST_F(ODClientTest, ARefusalFromTheDownloadHostRenewsNoGraphToken) {
    const std::string id = fake().addFile("root", "take.mp3", "bytes");
    auto client = signedInClient();
    // Clearing first makes the counts below cover only this download.
    fake().signInServer().clearRequests();
    fake().graphServer().clearRequests();
    fake().downloadServer().answerNextRequestsWith(1, 401);
    std::atomic<bool> done = false;
    std::optional<ODError> failure;
    client->download(client->contentRequestForItem(id),
                     [&](std::optional<URL>, std::optional<ODError> error) {
                         failure = error;
                         done = true;
                     });
    ASSERT_TRUE(waitFor(done));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode, 401);
    EXPECT_EQ(fake().signInServer().requestCount(), 0u);
    // The single graph request is the content request: a 401 from the download host comes back as
    // the error and starts no renewal.
    EXPECT_EQ(fake().graphServer().requestCount(), 1u);
}

TEST_F(ODClientTest, AnUploadPutsTheFileUnderItsEscapedNameBelowTheParent) {
    const std::string folder = fake().addFolder("root", "Music");
    TemporaryFolder local;
    auto client = signedInClient();
    struct Case {
        std::string name;
        std::string escaped;
        bool accepted; // OneDrive refuses ":" and "?" in names
    };
    for (const auto& testCase :
         {Case{"take.mp3", "take.mp3", true}, Case{"a#b%c 1.mp3", "a%23b%25c%201.mp3", true},
          Case{"a:b?c.mp3", "a%3Ab%3Fc.mp3", false}, Case{"x/../y", "x%2F..%2Fy", false}}) {
        SCOPED_TRACE(testCase.name);
        const std::string path = local.file("upload");
        writeTextFile(path, "bytes of " + testCase.name);
        ItemResult result;
        auto progress = client->upload(client->contentRequestForPath(folder, testCase.name),
                                       URL::fileURLWithPath(path), result.completion());
        ASSERT_TRUE(waitFor(result.done));
        const auto request = fake().graphServer().requests().back();
        // The PUT and its body are sent even for names the fake then refuses, so progress reaches
        // 1.0 either way.
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.target, "/v1.0/me/drive/items/" + folder + ":/" + testCase.escaped + ":/content");
        EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(request.body, "bytes of " + testCase.name);
        EXPECT_EQ(progress->fractionCompleted(), 1.0);
        if (!testCase.accepted) {
            ASSERT_TRUE(result.error);
            EXPECT_TRUE(result.error->isClientError());
            continue;
        }
        ASSERT_TRUE(result.item) << result.error->localizedDescription;
        EXPECT_EQ(result.item->name, testCase.name);
        // The fake must hold the file under its unescaped name.
        const auto stored = fake().childNamed(folder, testCase.name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->content, "bytes of " + testCase.name);
    }
}

// The client with a small simple-upload limit, so that a file of a megabyte takes the session road.
std::shared_ptr<ODClient> clientWithUploadLimit(ODAppConfiguration configuration, FakeMicrosoftGraph& graph,
                                                std::int64_t limit, std::int64_t fragmentBytes) {
    // Works on a copy of the configuration; the tokens come straight from the fake, so no sign-in
    // runs.
    configuration.simpleUploadLimit = limit;
    configuration.uploadFragmentBytes = fragmentBytes;
    const auto [access, refresh] = graph.grantTokens();
    return std::make_shared<ODClient>(configuration, access, refresh);
}

TEST_F(ODClientTest, AFileAboveTheSimpleLimitGoesUpInASessionOfRangesThatArriveWhole) {
    // Fragments are 2 x 320 KiB = 655360 bytes. 1,000,000 bytes equals the limit and goes in one
    // PUT, so the limit is inclusive. 1,500,000 bytes needs three ranges, the last being
    // 1310720-1499999. 1,310,720 bytes is exactly two fragments.
    constexpr std::int64_t unit = 320 * 1024;
    fake().setSimpleUploadLimit(1'000'000);
    // The client and the fake share the simple limit, so the fake would refuse any simple upload
    // the client sent above it.
    auto client = clientWithUploadLimit(service->configuration(), fake(), 1'000'000, 2 * unit);
    const std::string folder = fake().addFolder("root", "Music");
    // An existing file with the same name, which the session upload must replace in place.
    const std::string replaced = fake().addFile(folder, "replaced.mp3", "old bytes");
    TemporaryFolder local;
    struct Case {
        std::string name;
        std::size_t size;
        std::vector<std::string> ranges; // the Content-Range of each PUT to the upload address
    };
    const Case cases[] = {
        {"at the limit.mp3", 1'000'000, {}},
        {"long take.mp3",
         1'500'000,
         {"bytes 0-655359/1500000", "bytes 655360-1310719/1500000", "bytes 1310720-1499999/1500000"}},
        {"replaced.mp3", 1'310'720, {"bytes 0-655359/1310720", "bytes 655360-1310719/1310720"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        fake().graphServer().clearRequests();
        const std::string path = local.file("upload");
        // The fixture's bytes are kept to check that the upload arrives unchanged.
        const std::string bytes = writeUploadFixture(path, item.size);
        ItemResult result;
        auto progress = client->upload(client->contentRequestForPath(folder, item.name),
                                       URL::fileURLWithPath(path), result.completion());
        ASSERT_TRUE(waitFor(result.done));
        ASSERT_TRUE(result.item) << result.error->localizedDescription;
        const auto stored = fake().childNamed(folder, item.name);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->content == bytes) << "the file arrived changed";
        EXPECT_EQ(result.item->id, stored->id);
        EXPECT_EQ(progress->completedUnitCount(), static_cast<std::int64_t>(item.size));
        EXPECT_EQ(progress->fractionCompleted(), 1.0);

        const auto requests = fake().graphServer().requests();
        if (item.ranges.empty()) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].method, "PUT");
            EXPECT_TRUE(requests[0].path.ends_with(":/content"));
            continue;
        }
        // The session road is one POST that creates the session with the bearer token, then one
        // PUT per range to the upload address without it.
        ASSERT_EQ(requests.size(), item.ranges.size() + 1);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path,
                  "/v1.0/me/drive/items/" + folder + ":/" + item.name + ":/createUploadSession");
        // The session asks to replace an existing item of that name.
        EXPECT_EQ(bodyOf(requests[0]),
                  Json::parse(R"({"item":{"@microsoft.graph.conflictBehavior":"replace"}})"));
        EXPECT_TRUE(requests[0].header("Authorization").starts_with("Bearer "));
        for (std::size_t index = 0; index < item.ranges.size(); ++index) {
            const auto& put = requests[index + 1];
            EXPECT_EQ(put.method, "PUT");
            EXPECT_EQ(put.header("Content-Range"), item.ranges[index]);
            EXPECT_FALSE(put.hasHeader("Authorization")) << "the bearer token went to the upload address";
        }
    }
    // Replacing kept the first file's id, and the folder holds only the three names uploaded.
    EXPECT_EQ(fake().childNamed(folder, "replaced.mp3")->id, replaced);
    EXPECT_EQ(fake().children(folder).size(), 3u);
}

TEST_F(ODClientTest, TheFakeRefusesASimpleUploadAboveItsLimitAsTheServiceDoes) {
    fake().setSimpleUploadLimit(1'000'000);
    // The client's limit of 2,000,000 lets a 1,000,001-byte file go as a simple PUT, which the
    // fake's limit of 1,000,000 refuses with 413 without storing anything.
    auto client = clientWithUploadLimit(service->configuration(), fake(), 2'000'000, 320 * 1024);
    TemporaryFolder local;
    const std::string path = local.file("upload");
    writeUploadFixture(path, 1'000'001);
    ItemResult result;
    client->upload(client->contentRequestForPath("root", "long.mp3"), URL::fileURLWithPath(path),
                   result.completion());
    ASSERT_TRUE(waitFor(result.done));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->statusCode, 413);
    EXPECT_FALSE(fake().childNamed("root", "long.mp3"));
}

TEST_F(ODClientTest, TheFakesUploadAddressRefusesRangesAsTheServiceDoes) {
    const auto [access, refresh] = fake().grantTokens();
    // Drives the fake's upload address directly over HTTP to pin down its rules.
    httplib::Client graph(fake().graphServer().baseURL());
    const auto created = graph.Post("/v1.0/me/drive/items/root:/take.mp3:/createUploadSession",
                                    {{"Authorization", "Bearer " + access}}, "{}", "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 200);
    const std::string address = Json::parse(created->body)["uploadUrl"];
    // The upload URL is absolute; the PUTs need only its path on the graph server.
    const std::string path = address.substr(fake().graphServer().baseURL().size());
    constexpr std::size_t unit = 320 * 1024;
    // The total is 2 x 320 KiB + 1 = 655361 bytes: two full fragments and one final byte.
    const std::string total = "/" + std::to_string(2 * unit + 1);
    const auto put = [&](const std::string& range, std::size_t bytes, const httplib::Headers& extra = {}) {
        httplib::Headers headers = extra;
        headers.emplace("Content-Range", range);
        return graph.Put(path, headers, std::string(bytes, 'x'), "application/octet-stream")->status;
    };
    // A bearer token on the upload address gives 401. The first fragment gets 202, and sending it
    // again gives 416. The final byte sent before the middle fragment gives 416. After the middle
    // fragment, the final byte completes the file with 201.
    EXPECT_EQ(put("bytes 0-99" + total, 100), 400) << "a fragment but the last is a multiple of 320 KiB";
    EXPECT_EQ(
        put("bytes 0-" + std::to_string(unit - 1) + total, unit, {{"Authorization", "Bearer " + access}}),
        401);
    EXPECT_EQ(put("bytes 0-" + std::to_string(unit - 1) + total, unit), 202);
    EXPECT_EQ(put("bytes 0-" + std::to_string(unit - 1) + total, unit), 416) << "a range sent twice";
    EXPECT_EQ(put("bytes " + std::to_string(2 * unit) + "-" + std::to_string(2 * unit) + total, 1), 416);
    EXPECT_EQ(put("bytes " + std::to_string(unit) + "-" + std::to_string(2 * unit - 1) + total, unit), 202);
    EXPECT_EQ(put("bytes " + std::to_string(2 * unit) + "-" + std::to_string(2 * unit) + total, 1), 201);
    EXPECT_EQ(fake().childNamed("root", "take.mp3")->content.size(), 2 * unit + 1);
}

TEST_F(ODClientTest, AFolderIsCreatedWithTheRenameBehaviour) {
    auto client = signedInClient();
    ODItem folder;
    folder.name = "Recordings";
    folder.folder = ODItem::FolderFacet{};
    folder.conflictBehavior = "rename";
    // The same request runs twice: the second creation collides with the first folder and the
    // rename behaviour yields Recordings 1, while the body still asks for Recordings.
    for (const std::string expected : {"Recordings", "Recordings 1"}) {
        ItemResult result;
        client->addChild("root", folder, result.completion());
        ASSERT_TRUE(waitFor(result.done));
        ASSERT_TRUE(result.item);
        EXPECT_EQ(result.item->name, expected);
        EXPECT_TRUE(result.item->folder);
        const auto request = fake().graphServer().requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1.0/me/drive/items/root/children");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(bodyOf(request), (Json{{"name", "Recordings"},
                                         {"folder", Json::object()},
                                         {"@microsoft.graph.conflictBehavior", "rename"}}));
    }
}

TEST_F(ODClientTest, ADeleteCarriesTheEntityTagAndAStaleTagIsAClientError) {
    const std::string id = fake().addFile("root", "take.mp3", "x");
    const std::string tag = fake().entry(id)->eTag;
    auto client = signedInClient();
    ErrorResult stale;
    // The stale tag is refused with 412 and the item stays; the current tag then deletes it and
    // travels as If-Match.
    client->deleteItem(id, std::string("\"{stale},1\""), stale.completion());
    ASSERT_TRUE(waitFor(stale.done));
    ASSERT_TRUE(stale.error);
    EXPECT_EQ(stale.error->statusCode, 412);
    EXPECT_TRUE(stale.error->isClientError());
    EXPECT_EQ(stale.error->localizedDescription, "ETag does not match current item's value.");
    EXPECT_TRUE(fake().entry(id));

    ErrorResult current;
    client->deleteItem(id, tag, current.completion());
    ASSERT_TRUE(waitFor(current.done));
    EXPECT_FALSE(current.error);
    const auto request = fake().graphServer().requests().back();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.target, "/v1.0/me/drive/items/" + id);
    EXPECT_EQ(request.header("If-Match"), tag);
    EXPECT_FALSE(fake().entry(id));
}

TEST_F(ODClientTest, AnUpdateSendsOnlyTheMembersSet) {
    const std::string music = fake().addFolder("root", "Music");
    fake().addFolder(music, "Old");
    const std::string id = fake().addFile("root", "take.mp3", "x");
    auto client = signedInClient();

    // Each change leaves every other member unset, so each body holds a single member.
    ODItem rename;
    rename.name = "renamed.mp3";
    ODItem move;
    move.parentReference = ODItemReference{std::nullopt, std::nullopt, std::string("/drive/root:/Music/Old")};
    struct Case {
        ODItem changes;
        Json body;
        std::string name;
        std::string parentPath;
    };
    // The cases depend on order: the move runs after the rename, so the moved item is still named
    // renamed.mp3.
    for (const auto& testCase : {Case{rename, {{"name", "renamed.mp3"}}, "renamed.mp3", "/drive/root:"},
                                 Case{move,
                                      {{"parentReference", {{"path", "/drive/root:/Music/Old"}}}},
                                      "renamed.mp3",
                                      "/drive/root:/Music/Old"}}) {
        ItemResult result;
        client->updateItem(id, testCase.changes, result.completion());
        ASSERT_TRUE(waitFor(result.done));
        ASSERT_TRUE(result.item) << result.error->localizedDescription;
        const auto request = fake().graphServer().requests().back();
        EXPECT_EQ(request.method, "PATCH");
        EXPECT_EQ(request.target, "/v1.0/me/drive/items/" + id);
        EXPECT_EQ(bodyOf(request), testCase.body);
        EXPECT_EQ(result.item->name, testCase.name);
        EXPECT_EQ(result.item->parentReference->path, testCase.parentPath);
    }
}

TEST_F(ODClientTest, ACopyAnsweredLaterGivesTheMonitorAddressAndNoItem) {
    fake().addFolder("root", "Backup");
    const std::string id = fake().addFile("root", "take.mp3", "x");
    auto client = signedInClient();
    std::atomic<bool> done = false;
    std::optional<ODItem> copied;
    std::optional<std::string> monitor;
    std::optional<ODError> failure;
    // The fake answers the copy later, so the completion gets a monitor address under the Graph
    // base and neither an item nor an error.
    client->copyItem(
        id, "take.mp3", ODItemReference{std::nullopt, std::nullopt, std::string("/drive/root:/Backup")},
        std::string("rename"),
        [&](std::optional<ODItem> item, std::optional<std::string> address, std::optional<ODError> error) {
            copied = item;
            monitor = address;
            failure = error;
            done = true;
        });
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(copied);
    EXPECT_FALSE(failure);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->starts_with(fake().graphBaseURL() + "/monitor/"));
    const auto request = fake().graphServer().requests().back();
    // The conflict behaviour goes in the query string, while the body holds the new parent and the
    // name.
    EXPECT_EQ(request.target,
              "/v1.0/me/drive/items/" + id + "/copy?@microsoft.graph.conflictBehavior=rename");
    EXPECT_EQ(bodyOf(request),
              (Json{{"parentReference", {{"path", "/drive/root:/Backup"}}}, {"name", "take.mp3"}}));
}

TEST_F(ODClientTest, SharingLinksOfBothKinds) {
    const std::string id = fake().addFile("root", "take.mp3", "x");
    auto client = signedInClient();
    for (const std::string type : {"view", "edit"}) {
        std::atomic<bool> done = false;
        std::optional<ODPermission> permission;
        client->createLink(id, type, [&](std::optional<ODPermission> made, std::optional<ODError>) {
            permission = made;
            done = true;
        });
        ASSERT_TRUE(waitFor(done));
        const auto request = fake().graphServer().requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1.0/me/drive/items/" + id + "/createLink");
        EXPECT_EQ(bodyOf(request), (Json{{"type", type}}));
        ASSERT_TRUE(permission && permission->link);
        EXPECT_EQ(permission->link->type, type);
        // The fake builds each link's web URL from the download host, the link type and the item
        // id.
        EXPECT_EQ(permission->link->webUrl, fake().downloadServer().baseURL() + "/share/" + type + "/" + id);
    }
}

TEST_F(ODClientTest, AnswersAreErrorsOfTheirKind) {
    auto client = signedInClient();
    struct Case {
        int status;
        std::string body;
        ODErrorKind kind;
        std::string description;
    };
    // 4xx answers are client errors described by the service message, or by its code when there is
    // no message. 5xx answers are service errors described as HTTP and the status, whatever the
    // body holds.
    for (const auto& testCase :
         {Case{400, R"({"error":{"code":"invalidRequest","message":"The name is empty."}})",
               ODErrorKind::clientError, "The name is empty."},
          Case{404, R"({"error":{"code":"itemNotFound"}})", ODErrorKind::clientError, "itemNotFound"},
          Case{500, "<html>down</html>", ODErrorKind::serviceError, "HTTP 500"},
          Case{503, R"({"error":"text"})", ODErrorKind::serviceError, "HTTP 503"}}) {
        SCOPED_TRACE(testCase.status);
        fake().graphServer().answerNextRequestsWith(1, testCase.status, testCase.body);
        ItemResult result;
        // An empty update of a made-up id; the queued answer is used whatever the request.
        client->updateItem("ITEM1", ODItem{}, result.completion());
        ASSERT_TRUE(waitFor(result.done));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, testCase.kind);
        EXPECT_EQ(result.error->statusCode, testCase.status);
        EXPECT_EQ(result.error->localizedDescription, testCase.description);
    }
}

TEST_F(ODClientTest, AfterSignOutNothingIsSentAndTheStoredSignInIsGone) {
    service->storeEarlierSignIn();
    auto client = ODClient::loadCurrentClient();
    ASSERT_TRUE(client);
    ErrorResult signedOut;
    // Signing out removes the stored refresh token, so no client can be loaded afterwards.
    client->signOut(signedOut.completion());
    ASSERT_TRUE(waitFor(signedOut.done));
    EXPECT_FALSE(signedOut.error);
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
    EXPECT_FALSE(ODClient::loadCurrentClient());
    ItemResult after;
    client->updateItem("ITEM1", ODItem{}, after.completion());
    ASSERT_TRUE(waitFor(after.done));
    ASSERT_TRUE(after.error);
    EXPECT_EQ(after.error->kind, ODErrorKind::authentication);
    // Afterwards a request fails as authentication without reaching either server; the zero total
    // also shows that loading and signing out sent nothing.
    EXPECT_EQ(fake().graphServer().requestCount() + fake().signInServer().requestCount(), 0u);
}

} // namespace
