/*
 * Checks BOXContentClient against a fake service provided by BOXKitTest. It covers the requests
 * sent for each operation, uploads and their digest, paged folder listings and their caps,
 * malformed or looping answers, token renewal, forgetting a revoked sign-in, accounts across a
 * reload, the web sign-in sheet, downloads and cancellation. Most tests get a signed-in client and
 * start an asynchronous call whose completion sets local state. They then wait with until or list
 * before checking the fake's store and the requests its servers recorded. list pairs one
 * folderItems call with a wait that also watches the API server's request count, and fileIn puts a
 * file straight into the fake store.
 */
#include "BOXKitTestSupport.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/kits/ListingLimit.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "support/ConsoleCapture.h"
#include "support/ProgressWait.h"
#include "support/ScreenDriver.h"
#include "support/TemporaryFolder.h"

#include <functional>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

// The result of one listing: items and error as the completion gave them, and done once it has
// run.
struct Listed {
    std::optional<std::vector<BOXItem>> items;
    std::optional<BOXError> error;
    bool done = false;
};

} // namespace

class BOXContentClientTest : public BOXKitTest {
  protected:
    // The completion sets every field, so items and error reflect that single call.
    Listed list(BOXContentClient& client, const std::string& folderID) {
        Listed listed;
        client.folderItems(folderID, [&](const auto& items, const auto& error) {
            listed.items = items;
            listed.error = error;
            listed.done = true;
        });
        // A listing asks page after page: each page has the limit of one request.
        EXPECT_TRUE(runUntilWhileProgressing([&] { return listed.done; },
                                             [&] { return fake.apiServer().requestCount(); }));
        return listed;
    }
    // Creates the file in the fake store directly, not through the client, and returns its id.
    std::string fileIn(const std::string& parentID, const std::string& name, const std::string& bytes) {
        return fake.store().createItem(parentID, name, "file", bytes).item->id;
    }
};

TEST_F(BOXContentClientTest, EachRequestGoesAsTheServiceDocumentsIt) {
    auto client = signedInClient();
    const auto token = *client->accessToken();
    const std::string folder = fake.store().createItem("0", "Music", "folder").item->id;
    const std::string file = fileIn(folder, "photo.png", "png bytes");
    auto linkItem = FakeBoxStore::makeItem("web_link", "Site", "0");
    linkItem.url = "https://example.com/";
    auto link = fake.store().insertItem(linkItem);
    // Item lookups ask for the client's full field list, which builds the expected queries below.
    const std::string fields = BOXContentClient::allItemFields;
    // One request at a time, so they reach the service in this order.
    int done = 0;
    // One counter shared by every call. Taking any arguments lets it serve completions of
    // different shapes.
    const auto count = [&done](const auto&...) { ++done; };
    const std::vector<std::function<void()>> calls{
        [&] { client->userInfo(count); },
        [&] { client->folderInfo(folder, count); },
        [&] { client->folderItems(folder, count); },
        [&] { client->createFolder("New", folder, count); },
        [&] { client->fileInfo(file, count); },
        [&] { client->webLinkInfo(link.id, count); },
        [&] { client->thumbnail(file, 64, count); },
        [&] { client->deleteFile(file, count); },
    };
    // Each call is waited for before the next, so the recorded requests line up with expected by
    // index.
    for (std::size_t index = 0; index < calls.size(); ++index) {
        calls[index]();
        ASSERT_TRUE(until([&] { return done == static_cast<int>(index) + 1; }));
    }

    struct Expected {
        std::string method, path, query;
    };
    const std::vector<Expected> expected{
        {"GET", "/2.0/users/me", "fields=id,name,login"},
        {"GET", "/2.0/folders/" + folder, "fields=" + fields},
        {"GET", "/2.0/folders/" + folder + "/items", "fields=" + fields + "&limit=1000&offset=0"},
        {"POST", "/2.0/folders", ""},
        {"GET", "/2.0/files/" + file, "fields=" + fields},
        {"GET", "/2.0/web_links/" + link.id, "fields=" + fields},
        {"GET", "/2.0/files/" + file + "/thumbnail.png", "min_height=64&min_width=64"},
        {"DELETE", "/2.0/files/" + file, ""},
    };
    auto requests = fake.apiServer().requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].path);
        EXPECT_EQ(requests[index].method, expected[index].method);
        EXPECT_EQ(requests[index].path, expected[index].path);
        // The query is whatever follows '?', empty when the target has none, as for the POST and
        // the DELETE.
        const auto question = requests[index].target.find('?');
        EXPECT_EQ(question == std::string::npos ? "" : requests[index].target.substr(question + 1),
                  expected[index].query);
        // Every request carries the token read before the calls, so none of them led to a renewal.
        EXPECT_EQ(requests[index].header("Authorization"), "Bearer " + token);
    }
    // Only the folder creation has a body: JSON with the new name and the parent's id.
    EXPECT_EQ(requests[3].header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(requests[3].body),
              (nlohmann::json{{"name", "New"}, {"parent", {{"id", folder}}}}));
}

TEST_F(BOXContentClientTest, AnUploadCarriesTheSHA1OfItsBytesAndTheServiceRefusesAWrongOne) {
    auto client = signedInClient();
    const std::string bytes = "voice memo bytes";
    std::optional<BOXItem> uploaded;
    bool done = false;
    // A name with quotes must come back unchanged in the created item.
    client->uploadFile("0", dataFromString(bytes), "memo \"1\".mp3", true, nullptr,
                       [&](const auto& item, const auto&) {
                           uploaded = item;
                           done = true;
                       });
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->name, "memo \"1\".mp3");
    const auto request = fake.uploadServer().requests().back();
    // The header is named Content-MD5 but must hold the SHA-1 of the uploaded bytes.
    EXPECT_EQ(request.header("Content-MD5"), FakeBoxStore::sha1Of(bytes));
    EXPECT_EQ(fake.store().item(uploaded->modelID)->content, bytes);

    // The same request with another digest: the service keeps nothing.
    httplib::Client raw(fake.uploadServer().baseURL());
    // The upload is replayed with the same authorization, body and content type, and only the
    // digest changed to forty zeros, the length of a hex SHA-1. The answer must be 400 and the
    // root must still hold only the first upload.
    httplib::Headers headers{{"Authorization", request.header("Authorization")},
                             {"Content-MD5", std::string(40, '0')}};
    const auto answer =
        raw.Post("/api/2.0/files/content", headers, request.body, request.header("Content-Type"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(fake.store().children("0").size(), 1u);
}

TEST_F(BOXContentClientTest, AListingTakesEveryPageInOrder) {
    auto client = signedInClient();
    const std::string folder = fake.store().createItem("0", "Many", "folder").item->id;
    for (int index = 0; index < 2500; ++index)
        fake.store().insertItem(FakeBoxStore::makeItem("file", "f" + std::to_string(10000 + index), folder));
    const auto listed = list(*client, folder);
    ASSERT_TRUE(listed.items);
    ASSERT_EQ(listed.items->size(), 2500u);
    // The first and last names show the pages were joined in order.
    EXPECT_EQ(listed.items->front().name, "f10000");
    EXPECT_EQ(listed.items->back().name, "f12499");
    std::vector<std::string> offsets;
    // Every request in this test is a page of the listing. With limit 1000, 2500 entries take the
    // offsets 0, 1000 and 2000.
    for (const auto& request : fake.apiServer().requests())
        offsets.push_back(request.queryItems.find("offset")->second);
    EXPECT_EQ(offsets, (std::vector<std::string>{"0", "1000", "2000"}));
}

TEST_F(BOXContentClientTest, PagesCountTogetherTowardTheListingCap) {
    auto client = signedInClient();
    const std::string folder = fake.store().createItem("0", "Many", "folder").item->id;
    for (int index = 0; index < 2500; ++index)
        fake.store().insertItem(FakeBoxStore::makeItem("file", "f" + std::to_string(10000 + index), folder));
    struct Case {
        ListingLimit limit;
        std::string told;
        std::size_t pages;
    };
    // The first field is the same in both cases. With pages of 1000, an entry cap of 1500 is
    // passed once the second page brings the count to 2000, so two pages are asked. A cap of 2
    // pages is passed only when a third page has come, so three are asked.
    const Case cases[] = {{{64 << 20, 1500, 100}, "it went past 1500 entries", 2},
                          {{64 << 20, 100000, 2}, "it went past 2 pages", 3}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.told);
        // setCurrent returns the limit in force, which is put back right after the listing so the
        // next case and later tests run with it.
        const ListingLimit previous = ListingLimit::setCurrent(item.limit);
        // Cleared per case so the page count covers only this listing.
        fake.apiServer().clearRequests();
        const auto listed = list(*client, folder);
        ListingLimit::setCurrent(previous);
        EXPECT_FALSE(listed.items);
        ASSERT_TRUE(listed.error);
        EXPECT_NE(listed.error->localizedDescription.find(item.told), std::string::npos)
            << listed.error->localizedDescription;
        EXPECT_EQ(fake.apiServer().requests().size(), item.pages) << "no page asked for after the cap";
    }
}

TEST_F(BOXContentClientTest, HostileListingsEndOrFail) {
    auto client = signedInClient();
    // Names with slashes or dots are stored as ordinary entries in the root.
    for (const std::string name : {"../x", "a/b", ".."})
        fake.store().insertItem(FakeBoxStore::makeItem("file", name, "0", "x"));
    EXPECT_EQ(list(*client, "0").items->size(), 3u)
        << "odd names are listed; the screens refuse them as paths";

    // The fake now answers pages so that the listing comes back to an offset it has already asked.
    fake.setListingPageLoop(true);
    const auto looped = list(*client, "0");
    ASSERT_TRUE(looped.items);
    // Requests were not cleared, so the three include the single page of the listing above; the
    // looping listing stops after its second page.
    EXPECT_EQ(fake.apiServer().requests().size(), 3u) << "an offset already asked ends the listing";
    fake.setListingPageLoop(false);

    for (const auto fault :
         {FakeBoxService::AnswerFault::malformedJSON, FakeBoxService::AnswerFault::wrongTypes}) {
        // Each fault must end the listing with malformedAnswer and no items.
        fake.setAnswerFault(fault);
        const auto listed = list(*client, "0");
        EXPECT_FALSE(listed.items);
        ASSERT_TRUE(listed.error);
        EXPECT_EQ(listed.error->code, BOXErrorCode::malformedAnswer);
    }
}

TEST_F(BOXContentClientTest, AnOffsetNearTheLargestNumberIsMalformed) {
    auto client = signedInClient();
    // The largest signed 64-bit value, one past it, and the largest unsigned 64-bit value.
    for (const std::string offset : {"9223372036854775807", "9223372036854775808", "18446744073709551615"}) {
        fake.apiServer().clearRequests();
        // Only the next request is answered with one entry and that offset.
        fake.answerNextAPIRequestsWith(
            1, 200,
            R"({"entries":[{"type":"file","id":"1","name":"a.mp3"}],"limit":1000,"offset":)" + offset + "}");
        const auto listed = list(*client, "0");
        EXPECT_FALSE(listed.items) << offset;
        ASSERT_TRUE(listed.error) << offset;
        EXPECT_EQ(listed.error->code, BOXErrorCode::malformedAnswer);
        // The client fails on that first page and asks for no other.
        EXPECT_EQ(fake.apiServer().requests().size(), 1u);
    }
}

TEST_F(BOXContentClientTest, TwentyThousandEntriesAreListed) {
    auto client = signedInClient();
    // At 1000 per page, 20000 entries take 20 pages, all within the listing cap in force.
    for (int index = 0; index < 20000; ++index)
        fake.store().insertItem(FakeBoxStore::makeItem("file", "n" + std::to_string(index), "0"));
    const auto listed = list(*client, "0");
    ASSERT_TRUE(listed.items);
    EXPECT_EQ(listed.items->size(), 20000u);
}

TEST_F(BOXContentClientTest, RequestsGoThroughTheRenewalAndARevokedSignInIsForgotten) {
    auto client = signedInClient();
    const auto oldToken = *client->accessToken();
    // With the access tokens expired, all three calls are refused and meet the same renewal.
    fake.store().expireAccessTokens();
    int done = 0;
    std::vector<std::optional<BOXError>> errors;
    for (int index = 0; index < 3; ++index)
        client->folderInfo("0", [&](const auto&, const auto& error) {
            errors.push_back(error);
            ++done;
        });
    ASSERT_TRUE(until([&] { return done == 3; }));
    for (const auto& error : errors)
        EXPECT_FALSE(error);
    int grants = 0;
    // Token requests reach the API server too, so counting that path counts renewals: three
    // refused calls shared one.
    for (const auto& request : fake.apiServer().requests())
        grants += request.path == "/oauth2/token";
    EXPECT_EQ(grants, 1);
    EXPECT_NE(*client->accessToken(), oldToken);
    const auto stored = BOXAccountStore::account(client->user()->modelID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accessToken, *client->accessToken()) << "the renewed pair is kept";

    // The service no longer takes the refresh token: the account is forgotten as by a logout.
    const auto user = *client->user();
    // Revoking the stored refresh token makes the next renewal refused.
    ASSERT_TRUE(fake.store().revoke(stored->refreshToken));
    fake.store().expireAccessTokens();
    std::optional<BOXError> failure;
    done = 0;
    client->folderInfo("0", [&](const auto&, const auto& error) {
        failure = error;
        ++done;
    });
    ASSERT_TRUE(until([&] { return done == 1; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, BOXErrorCode::notAuthenticated);
    // A refused grant forgets the account everywhere: the client's token, the user list, the
    // loaded client and its keychain entry.
    EXPECT_FALSE(client->accessToken());
    EXPECT_TRUE(BOXContentClient::users().empty());
    EXPECT_FALSE(BOXContentClient::clientForUser(user));
    EXPECT_FALSE(Keychain::shared().stringForAccount(BOXAccountStore::accountName(user.modelID)));
    // The count before the next call must be unchanged after it.
    const auto sent = fake.apiServer().requests().size();
    client->folderInfo("0", [&](const auto&, const auto& error) {
        failure = error;
        ++done;
    });
    ASSERT_TRUE(until([&] { return done == 2; }));
    EXPECT_EQ(failure->code, BOXErrorCode::notAuthenticated);
    EXPECT_EQ(fake.apiServer().requests().size(), sent) << "nothing sent with a forgotten sign-in";
}

TEST_F(BOXContentClientTest, AccountsSurviveARestartAndSignOutForgetsThem) {
    auto client = signedInClient();
    // A new process: no client loaded, the accounts read from the keychain store.
    BOXContentClient::forgetLoadedClients();
    const auto users = BOXContentClient::users();
    ASSERT_EQ(users.size(), 1u);
    // The client is loaded anew from the keychain store, so it is a different object, still
    // holding a token.
    auto again = BOXContentClient::clientForUser(users[0]);
    ASSERT_TRUE(again);
    EXPECT_NE(again, client);
    EXPECT_EQ(again->authenticationKind(), BOXSignInKind::oauth2);
    const auto token = *again->accessToken();

    // logOut removes the account's entry and the index entry. The token is revoked on the service
    // afterwards, hence the wait below.
    again->logOut();
    EXPECT_TRUE(BOXContentClient::users().empty());
    EXPECT_FALSE(BOXContentClient::clientForUser(users[0]));
    EXPECT_FALSE(Keychain::shared().stringForAccount(BOXAccountStore::accountName(users[0].modelID)));
    EXPECT_FALSE(Keychain::shared().stringForAccount(BOXAccountStore::indexAccount));
    EXPECT_TRUE(until([&] { return !fake.store().isValidAccessToken(token); })) << "the token is revoked";
    EXPECT_EQ(fake.apiServer().requests().back().path, "/oauth2/revoke");
}

TEST_F(BOXContentClientTest, SignInThroughTheSheetKeepsTheAccountAndACancelledSheetIs998) {
    ScreenDriver driver; // a key window for the sheet
    driver.show(std::make_shared<UIViewController>(""));
    // The sheet prints the address it would open, behind a known prefix, and the test reads that
    // address from the captured console.
    ConsoleCapture console;
    auto client = BOXContentClient::clientForNewSession();
    std::optional<BOXUser> user;
    std::optional<BOXError> error;
    bool done = false;
    client->authenticateWithCompletion([&](const auto& signedIn, const auto& failure) {
        user = signedIn;
        error = failure;
        done = true;
    });
    std::optional<std::string> address;
    // rfind at position 0 is a starts-with test; the last matching line wins.
    for (const auto& line : console.lines())
        if (line.rfind(ASWebAuthenticationSession::consoleLinePrefix, 0) == 0)
            address = line.substr(ASWebAuthenticationSession::consoleLinePrefix.size());
    ASSERT_TRUE(address);
    httplib::Client browser(fake.accountServer().baseURL());
    // The test acts as the browser. It fetches the address's path from the account server and
    // hands the redirect's Location back as the URL the sheet would receive.
    const auto page = browser.Get(address->substr(fake.accountServer().baseURL().size()));
    ASSERT_TRUE(page);
    ASSERT_TRUE(
        ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(page->get_header_value("Location"))));
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_TRUE(user) << (error ? error->localizedDescription : "");
    // The signed-in user is the fake's default user, and the client is kept under that user.
    EXPECT_EQ(user->login, FakeBoxService::User{}.login);
    EXPECT_EQ(BOXContentClient::clientForUser(*user), client);
    EXPECT_EQ(BOXContentClient::users().size(), 1u);

    done = false;
    BOXContentClient::clientForNewSession()->authenticateWithCompletion(
        [&](const auto& signedIn, const auto& failure) {
            user = signedIn;
            error = failure;
            done = true;
        });
    // Cancelling the waiting sheet must complete with a user cancellation carrying code 998.
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isUserCancellation());
    EXPECT_EQ(error->code, 998);
}

TEST_F(BOXContentClientTest, ADownloadNeverReplacesAndAFailedOneLeavesNothing) {
    auto client = signedInClient();
    const std::string file = fileIn("0", "take.mp3", "recorded bytes");
    const std::string target = documents() + "/take.mp3";
    std::optional<std::optional<BOXError>> ended;
    std::int64_t lastDone = 0;
    // The first download goes to a target that does not exist yet and must write the file's bytes.
    client->downloadFile(
        file, target, [&](std::int64_t doneBytes, std::int64_t) { lastDone = doneBytes; },
        [&](const auto& error) { ended = error; });
    ASSERT_TRUE(until([&] { return ended.has_value(); }));
    EXPECT_FALSE(*ended);
    EXPECT_EQ(readTextFile(target), "recorded bytes");

    ended.reset();
    // Downloading to the same target again must not replace the file, so the completion carries an
    // error.
    client->downloadFile(file, target, nullptr, [&](const auto& error) { ended = error; });
    ASSERT_TRUE(until([&] { return ended.has_value(); }));
    ASSERT_TRUE(*ended);
    ended.reset();
    // An unknown id answers 404.
    client->downloadFile("99999", documents() + "/missing.mp3", nullptr,
                         [&](const auto& error) { ended = error; });
    ASSERT_TRUE(until([&] { return ended.has_value(); }));
    ASSERT_TRUE(*ended);
    EXPECT_EQ((*ended)->code, 404);
    const auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(documents());
    ASSERT_TRUE(names);
    std::vector<std::string> visible;
    // ICloud and Deleted are left out of the comparison. Only take.mp3 may remain, so neither
    // failed download left a file behind.
    for (const auto& name : *names)
        if (name != "ICloud" && name != "Deleted") visible.push_back(name);
    EXPECT_EQ(visible, std::vector<std::string>{"take.mp3"});
}

TEST_F(BOXContentClientTest, AnIdThatIsNotDigitsSendsNothing) {
    auto client = signedInClient();
    std::optional<BOXError> error;
    // "../1" is not all digits, so the call fails with invalidArgument and the API server records
    // no request.
    client->fileInfo("../1", [&](const auto&, const auto& failure) { error = failure; });
    ASSERT_TRUE(until([&] { return error.has_value(); }));
    EXPECT_EQ(error->code, BOXErrorCode::invalidArgument);
    EXPECT_EQ(fake.apiServer().requestCount(), 0u);
}

TEST_F(BOXContentClientTest, ACancelledRequestEndsOnceWithTheCancellation) {
    auto client = signedInClient();
    // Answers are delayed half a second, so the cancel comes while the request is still out.
    fake.setResponseDelay(0.5);
    int calls = 0;
    std::optional<BOXError> error;
    auto request = client->folderItems("0", [&](const auto&, const auto& failure) {
        ++calls;
        error = failure;
    });
    request->cancel();
    // The completion runs with requestCancelled once the request is cancelled.
    ASSERT_TRUE(until([&] { return calls == 1; }));
    EXPECT_EQ(error->code, BOXErrorCode::requestCancelled);
}
