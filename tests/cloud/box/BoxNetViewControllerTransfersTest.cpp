/*
 * Exercises the Box browser screen's transfers against the fake Box service: uploading handed-over
 * recordings from the bar menu, uploading picked files and folders, downloading into the documents
 * folder, and opening a file's embed link. Uploads are checked through the fake store's contents
 * and the "Upload failed" alert, which names each failed file on its own line. Downloads are
 * checked through what lands in the documents folder, the console line "⚠️ Download ended without
 * a file" and the "Error" alert. TearDown clears the picker chooser before the base teardown runs.
 */
#include "BoxBrowserTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Reads the whole file as raw bytes, and a path that cannot be opened yields an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BoxNetViewControllerTransfersTest : public BoxBrowserTest {
  protected:
    void TearDown() override {
        UIDocumentPickerViewController::setChooser({});
        BoxBrowserTest::TearDown();
    }
    // Names run from "take 1.mp3" upward, and each file's contents carry its own index, so a file
    // stored under the wrong name shows up in the contents check.
    UploadList recordings(int count) {
        UploadList files;
        for (int index = 1; index <= count; ++index)
            files.push_back(
                recording("take " + std::to_string(index) + ".mp3", "mp3 bytes " + std::to_string(index)));
        return files;
    }
    std::vector<std::string> namesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& item : fake.store().children(folder))
            names.push_back(item.name);
        return names;
    }
    // Progress alerts have titles containing "..." such as "Downloading...", and this is how they
    // are told apart from result alerts like "Upload failed" or "Error".
    bool progressUp() const {
        return driver->alert() && driver->alert()->alertTitle &&
               driver->alert()->alertTitle->find("...") != std::string::npos;
    }
    // Starts the upload from the bar menu and waits for its end (the re-listing's HUD).
    void uploadFromMenu() {
        ASSERT_TRUE(driver->tap("box.menu"));
        ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->chooseMenuItem("Upload Files")); }));
    }
};

// The upload server answers nothing until three requests have arrived, so the batch can only
// finish if all three uploads are sent before any reply. The listing count rising by exactly one
// shows a single re-listing after the whole batch.
TEST_F(BoxNetViewControllerTransfersTest, ThreeRecordingsAreInFlightTogetherAndTheFolderIsListedOnceAfter) {
    signIn();
    auto files = recordings(3);
    auto screen = open("0", true, files);
    const auto listings = apiRequests("GET", "/2.0/folders/0/items");
    fake.uploadServer().holdAnswersUntilRequestCount(3);
    uploadFromMenu();
    EXPECT_FALSE(progressUp());
    EXPECT_EQ(fake.uploadServer().requestCount(), 3u);
    EXPECT_EQ(apiRequests("GET", "/2.0/folders/0/items"), listings + 1);
    EXPECT_EQ(namesIn("0"), (std::vector<std::string>{"take 1.mp3", "take 2.mp3", "take 3.mp3"}));
    EXPECT_EQ(screen->arrFiles.size(), 3u);
    // Each stored file must hold exactly the bytes of the recording with its name in the documents
    // folder.
    for (const auto& item : fake.store().children("0"))
        EXPECT_EQ(item.content, fileBytes(documents() + "/" + item.name));
    EXPECT_EQ(screen->arrUploadFiles, files) << "the hand-over stays for another upload";
}

// A file named "take 2.mp3" already exists, so only take 1 is stored, the older copy keeps its
// "older" contents, and the alert quotes the service's refusal after the file name.
TEST_F(BoxNetViewControllerTransfersTest, RefusedUploadClosesTheProgressAndSaysWhy) {
    signIn();
    fake.store().createItem("0", "take 2.mp3", "file", "older");
    auto screen = open("0", true, recordings(2));
    uploadFromMenu();
    EXPECT_FALSE(progressUp());
    EXPECT_EQ(fake.store().children("0").size(), 2u);
    EXPECT_EQ(fake.store().children("0")[1].content, "older");
    ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Upload failed"; }));
    EXPECT_EQ(driver->alert()->message, "take 2.mp3: Item with the same name already exists");
    ASSERT_TRUE(driver->tapAlertButton("OK"));
}

// The batch's uploads share one completion slot; each failure is still told under its own file's name, in
// the service's words where it refused: an unreadable recording (moved away after it was chosen), a name
// taken on Box, in either place of the batch, and beside an upload that succeeds.
TEST_F(BoxNetViewControllerTransfersTest, EachFailedUploadOfABatchIsToldUnderItsOwnName) {
    // stored uploads normally, unreadable has its recording moved away after the screen opens, and
    // nameTaken meets an existing "older" file on Box.
    enum class Fate { stored, unreadable, nameTaken };
    struct Case {
        std::string label;
        Fate first;
        Fate second;
    };
    const Case cases[] = {
        {"first unreadable", Fate::unreadable, Fate::stored},
        {"second unreadable", Fate::stored, Fate::unreadable},
        {"both unreadable", Fate::unreadable, Fate::unreadable},
        {"first refused, second unreadable", Fate::nameTaken, Fate::unreadable},
        {"first unreadable, second refused", Fate::unreadable, Fate::nameTaken},
        {"first refused", Fate::nameTaken, Fate::stored},
        {"second refused", Fate::stored, Fate::nameTaken},
    };
    signIn();
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& example = cases[index];
        SCOPED_TRACE(example.label);
        // Each case uses its own folder "batch N" and its own "N-" name prefix, so files from
        // earlier cases cannot collide with this one.
        const std::string folder =
            fake.store().createItem("0", "batch " + std::to_string(index), "folder").item->id;
        const std::string prefix = std::to_string(index) + "-";
        const std::vector<std::pair<std::string, Fate>> takes = {{prefix + "A.mp3", example.first},
                                                                 {prefix + "B.mp3", example.second}};
        UploadList files;
        std::vector<std::string> toldLines;
        std::vector<std::string> onBox;
        // The expectations are built from each fate. nameTaken pre-creates the older file and
        // expects the service's line, and unreadable expects "was not uploaded". Every fate except
        // unreadable leaves a file of that name on Box.
        for (const auto& [name, fate] : takes) {
            files.push_back(recording(name, "bytes of " + name));
            if (fate == Fate::nameTaken) {
                fake.store().createItem(folder, name, "file", "older");
                toldLines.push_back(name + ": Item with the same name already exists");
            }
            if (fate == Fate::unreadable) toldLines.push_back(name + " was not uploaded");
            if (fate != Fate::unreadable) onBox.push_back(name);
        }
        auto screen = open(folder, true, files);
        // The renames happen after open, so the hand-over list still names the files that now
        // cannot be read.
        for (const auto& [name, fate] : takes)
            if (fate == Fate::unreadable)
                std::filesystem::rename(documents() + "/" + name, documents() + "/moved");
        uploadFromMenu();
        ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Upload failed"; }));
        std::vector<std::string> shown;
        std::istringstream message(driver->alert()->message.value_or(""));
        for (std::string line; std::getline(message, line);)
            shown.push_back(line);
        // The failures are told in the order they end, which the network decides.
        std::sort(shown.begin(), shown.end());
        std::sort(toldLines.begin(), toldLines.end());
        EXPECT_EQ(shown, toldLines);
        // The expected names were added A before B under a shared prefix, so they are already
        // sorted, and sorting the store's names makes the comparison independent of upload order.
        auto names = namesIn(folder);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, onBox);
        for (const auto& item : fake.store().children(folder)) {
            // A taken name must still hold the older contents, and every other stored file must
            // hold the recording's bytes.
            const bool taken = std::any_of(takes.begin(), takes.end(), [&](const auto& take) {
                return take.first == item.name && take.second == Fate::nameTaken;
            });
            EXPECT_EQ(item.content, taken ? "older" : "bytes of " + item.name) << item.name;
        }
        ASSERT_TRUE(driver->tapAlertButton("OK"));
        // The moved-away file is deleted so the next case starts with a clean documents folder.
        std::filesystem::remove(documents() + "/moved");
    }
}

// With the upload host stopped there is no service message, so the alert falls back to "<name> was
// not uploaded".
TEST_F(BoxNetViewControllerTransfersTest, AnUploadFailedWithoutTheServicesWordIsNamed) {
    signIn();
    auto screen = open("0", true, recordings(1));
    // No answer at all: the upload host is gone.
    fake.uploadServer().stop();
    uploadFromMenu();
    EXPECT_FALSE(progressUp());
    ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Upload failed"; }));
    EXPECT_EQ(driver->alert()->message, "take 1.mp3 was not uploaded");
    ASSERT_TRUE(driver->tapAlertButton("OK"));
}

// With only the access token removed, the batch first renews through the refresh token and then
// stores the recording.
TEST_F(BoxNetViewControllerTransfersTest, OnlyARefreshTokenIsRenewedBeforeTheBatch) {
    signIn();
    auto screen = open("0", true, recordings(1));
    Keychain::shared().removeAccount("box_access_token");
    uploadFromMenu();
    EXPECT_EQ(namesIn("0"), std::vector<std::string>{"take 1.mp3"});
}

// A refresh token the service rejects makes the renewal fail. The alert says "Login required" and
// no upload request is sent.
TEST_F(BoxNetViewControllerTransfersTest, NoTokenClosesTheAlertAndSaysLoginRequired) {
    signIn();
    auto screen = open("0", true, recordings(1));
    Keychain::shared().setString("not-a-refresh-token", "box_refresh_token");
    Keychain::shared().removeAccount("box_access_token");
    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Upload Files"));
    ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Login required"; }));
    ASSERT_TRUE(driver->tapAlertButton("OK"));
    EXPECT_FALSE(driver->alert());
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);

    // Nothing stored at all: the sign-in sheet, cancelled.
    auto signedOut = open("0", true, recordings(1));
    // With every token cleared, uploading opens the sign-in sheet, and cancelling it leads to the
    // same alert and still no upload.
    BoxAuthManager::shared()->clearTokens();
    signedOut->uploadSelectedFiles();
    ASSERT_TRUE(until([&] { return printedSignInAddress(console).has_value(); }));
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Login required"; }));
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);
}

// With an empty hand-over list, uploading sends nothing to either server and shows no alert.
TEST_F(BoxNetViewControllerTransfersTest, EmptyUploadListDoesNothing) {
    signIn();
    auto screen = open("0", true);
    const auto before = fake.apiServer().requestCount();
    screen->uploadSelectedFiles();
    driver->settle();
    EXPECT_FALSE(driver->alert());
    EXPECT_EQ(fake.apiServer().requestCount(), before);
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);
}

// Uploads go into the screen's own folder, so the root keeps only the "minutes" folder.
TEST_F(BoxNetViewControllerTransfersTest, SubFolderReceivesItsUploads) {
    signIn();
    const auto minutes = fake.store().createItem("0", "minutes", "folder").item->id;
    auto screen = open(minutes, true, recordings(2));
    uploadFromMenu();
    EXPECT_EQ(namesIn(minutes), (std::vector<std::string>{"take 1.mp3", "take 2.mp3"}));
    EXPECT_EQ(namesIn("0"), std::vector<std::string>{"minutes"});
}

TEST_F(BoxNetViewControllerTransfersTest, PickedFolderIsUploadedAsAFolderAndAPickedFileAsAFile) {
    signIn();
    TemporaryFolder picked;
    const std::string folder = picked.path() + "/Interviews";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/one.mp3") << "one";
    std::ofstream(picked.path() + "/single.txt") << "single";
    std::vector<std::string> answers{folder, picked.path() + "/single.txt"};
    // Each time the picker is presented, the chooser takes the next prepared path: the folder
    // first, then the single file.
    UIDocumentPickerViewController::setChooser(
        [&answers](const std::string&, UIDocumentPickerViewController::Answer answer) {
            auto path = answers.front();
            answers.erase(answers.begin());
            answer({path});
        });
    auto screen = open();
    screen->openDocumentPicker();
    driver->settle();
    EXPECT_TRUE(console.contains("📦 Is Folder: true"));
    EXPECT_FALSE(driver->alert());
    // The picked folder is recreated on Box as a folder holding its one file; the wait ends once
    // both levels exist.
    ASSERT_TRUE(until([&] {
        const auto children = fake.store().children("0");
        return children.size() == 1 && fake.store().children(children[0].id).size() == 1;
    }));
    EXPECT_EQ(fake.store().children("0")[0].name, "Interviews");

    // The folder's own uploads share the manager's upload slots, so the listing may come from either end.
    screen->uploadButtonTapped();
    ASSERT_TRUE(until([&] { return screen->arrFiles.size() == 1 && !hudShown(); }));
    EXPECT_EQ(namesIn("0"), (std::vector<std::string>{"Interviews", "single.txt"}));
}

// 0.125 is 12.5 percent, and the label rounds the half up to "13%", while the bar keeps the exact
// 0.125.
TEST_F(BoxNetViewControllerTransfersTest, ProgressLabelRoundsHalvesUp) {
    auto screen = open();
    screen->showProgressAlert("Downloading...", "\n\n\n\n");
    screen->updateProgress(0.125);
    EXPECT_EQ(screen->transferProgress.progressLabel->text, "13%");
    EXPECT_FLOAT_EQ(screen->transferProgress.progressView->progress(), 0.125f);
    screen->transferProgress.dismiss();
}

TEST_F(BoxNetViewControllerTransfersTest, DownloadLandsInDocumentsAndNeverReplaces) {
    signIn();
    const std::string bytes(100000, 'p');
    fake.store().createItem("0", "minutes.pdf", "file", bytes);
    auto screen = open();
    // Each call checks that the "Downloading..." alert appeared, then waits for a new console line
    // and for the progress alert to close.
    const auto download = [&] {
        const auto before = console.lines().size();
        screen->downloadFile(screen->arrFiles.front());
        driver->settle();
        EXPECT_EQ(driver->alert()->alertTitle, "Downloading...");
        return until([&] {
            return console.lines().size() > before && console.contains("Downloaded at:") && !progressUp();
        });
    };
    ASSERT_TRUE(download());
    EXPECT_EQ(fileBytes(documents() + "/minutes.pdf"), bytes);
    // The local copy is overwritten with "mine", so a second download that replaced it would show
    // up as a change in its contents.
    std::ofstream(documents() + "/minutes.pdf", std::ios::binary | std::ios::trunc) << "mine";
    const auto lines = console.lines().size();
    ASSERT_TRUE(download());
    // contains() still matches the first download's line, so this counts only the lines after the
    // second start and waits for exactly one new "Downloaded at:" line.
    ASSERT_TRUE(until([&] {
        const auto all = console.lines();
        return std::count_if(all.begin() + static_cast<std::ptrdiff_t>(lines), all.end(),
                             [](const std::string& line) { return line.rfind("Downloaded at:", 0) == 0; }) ==
               1;
    }));
    // The name was taken, so the second download lands as "minutes 1.pdf" and leaves the edited
    // original alone.
    EXPECT_EQ(fileBytes(documents() + "/minutes 1.pdf"), bytes);
    EXPECT_EQ(fileBytes(documents() + "/minutes.pdf"), "mine");
}

TEST_F(BoxNetViewControllerTransfersTest, FailedDownloadsCloseTheAlertSayWhyAndWriteNothing) {
    signIn();
    const auto real = fake.store().createItem("0", "real.pdf", "file", std::string(50000, 'r')).item->id;
    // Past what a file name may hold here: the only document name that cannot land, now that "/" and
    // leading dots land as letters.
    const std::string longName = std::string(300, 'n') + ".pdf";
    auto screen = open();
    // The three entries are an id the store lacks (404), the real file, and the real file's id
    // under a 300-character name.
    nlohmann::json entries =
        nlohmann::json::array({{{"type", "file"}, {"id", "999999"}, {"name", "gone.pdf"}},
                               {{"type", "file"}, {"id", real}, {"name", "real.pdf"}},
                               {{"type", "file"}, {"id", real}, {"name", longName}}});
    fake.answerNextAPIRequestsWith(1, 200, folderItemsBody(entries));
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    ASSERT_EQ(screen->arrFiles.size(), 3u);
    const auto before = std::distance(std::filesystem::directory_iterator(documents()), {});
    const std::vector<std::string> failures{
        "Could not download gone.pdf: Box answered with status 404",
        "Could not download real.pdf: transfer closed with 49990 bytes remaining to read",
        "Could not download " + longName + ": "};
    for (const int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        // The download server drops the connection after 10 of the 50000 bytes, which is the
        // source of the "49990 bytes remaining" in the expected message; the drop is reset after
        // each pass.
        if (index == 1) fake.downloadServer().setDropAfterBodyBytes(10);
        const auto endings = console.lines().size();
        // The answer waits until the progress has been seen, however fast the local transfer would end.
        fake.apiServer().holdAnswers();
        screen->downloadFile(screen->arrFiles[static_cast<std::size_t>(index)]);
        driver->settle();
        EXPECT_TRUE(progressUp());
        fake.apiServer().releaseAnswers();
        ASSERT_TRUE(until([&] {
            const auto lines = console.lines();
            return std::any_of(
                lines.begin() + static_cast<std::ptrdiff_t>(endings), lines.end(),
                [](const std::string& line) { return line == "⚠️ Download ended without a file"; });
        }));
        EXPECT_FALSE(progressUp());
        ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Error"; }));
        const std::string told = driver->alert()->message.value_or("");
        if (index == 2) {
            // The file system's own reason, after the name the unfinished file had.
            EXPECT_TRUE(told.starts_with(failures[2]) && told.ends_with(": File name too long")) << told;
        } else {
            EXPECT_EQ(told, failures[static_cast<std::size_t>(index)]);
        }
        ASSERT_TRUE(driver->tapAlertButton("Ok"));
        fake.downloadServer().setDropAfterBodyBytes(std::nullopt);
    }
    // No failed download may leave a file behind, so the documents folder ends with as many
    // entries as it started with.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), {}), before);
}

// A listed size past 2^24, which its 32-bit reading rounds, still holds a body that ends short without a
// length: the exact count from the listing is what the download must come to.
TEST_F(BoxNetViewControllerTransfersTest, ADownloadShortOfALargeListedSizeWithoutALengthIsRefusedAndTold) {
    signIn();
    // The store holds 4000 bytes but lists 20000001, and the download is sent without a length.
    // Read as a 32-bit float, 20000001 would become 20000000, so the exact count is checked.
    fake.store().createItem("0", "long.pdf", "file", std::string(4000, 'l'), 20000001);
    fake.setDownloadLength(FakeBoxService::DownloadLength::unannounced);
    auto screen = open();
    ASSERT_EQ(screen->arrFiles.size(), 1u);
    ASSERT_EQ(screen->arrFiles.front().declaredBytes(), 20000001u);
    const auto before = std::distance(std::filesystem::directory_iterator(documents()), {});
    screen->downloadFile(screen->arrFiles.front());
    ASSERT_TRUE(until([&] { return driver->alert() && driver->alert()->alertTitle == "Error"; }));
    const std::string message = driver->alert()->message.value_or("");
    EXPECT_NE(message.find("Could not download long.pdf"), std::string::npos) << message;
    EXPECT_NE(message.find("20000001"), std::string::npos) << message;
    EXPECT_TRUE(console.contains("⚠️ Download ended without a file"));
    EXPECT_FALSE(std::filesystem::exists(documents() + "/long.pdf"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), {}), before);
}

// With answers held, the download cannot end by itself. Tapping Cancel must end it, log the
// no-file line, close the alert and leave the documents folder unchanged.
TEST_F(BoxNetViewControllerTransfersTest, TheDownloadAlertsCancelEndsTheDownloadAndTakesTheAlertDown) {
    signIn();
    fake.store().createItem("0", "minutes.pdf", "file", std::string(50000, 'm'));
    auto screen = open();
    const auto before = std::distance(std::filesystem::directory_iterator(documents()), {});
    // A server that never answers: only the Cancel ends the wait.
    fake.apiServer().holdAnswers();
    screen->downloadFile(screen->arrFiles.front());
    driver->settle();
    ASSERT_TRUE(progressUp());
    ASSERT_TRUE(driver->tapAlertButton("Cancel"));
    ASSERT_TRUE(until([&] { return console.contains("⚠️ Download ended without a file"); }));
    EXPECT_FALSE(progressUp());
    fake.apiServer().releaseAnswers();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), {}), before);
}

// Viewing a file opens its embed link in a presented in-app browser, and tapping Done dismisses
// it.
TEST_F(BoxNetViewControllerTransfersTest, ViewOpensTheEmbedLinkInTheInAppBrowser) {
    signIn();
    fake.store().createItem("0", "a.pdf", "file", "a");
    auto screen = open();
    screen->viewFile(screen->arrFiles.front());
    ASSERT_TRUE(until([&] { return screen->presentedViewController() != nullptr; }));
    const std::string text = screenText();
    EXPECT_NE(text.find("button [Done]"), std::string::npos) << text;
    ASSERT_TRUE(driver->tap("Done"));
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(BoxNetViewControllerTransfersTest, EmbedLinkThatIsNoWebPageOpensNothing) {
    signIn();
    fake.store().createItem("0", "a.pdf", "file", "a");
    auto screen = open();
    // Counts every refusal line in the whole console, so each pass compares against the count
    // taken before it.
    const auto refusals = [&] {
        const auto lines = console.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Not a web page") != std::string::npos;
        });
    };
    // file, ftp and plain http links are each refused with "Not a web page", and nothing is
    // presented.
    for (const char* link :
         {"file:///etc/passwd", "ftp://files.example/a.pdf", "http://files.example/a.pdf"}) {
        SCOPED_TRACE(link);
        const auto before = refusals();
        // The next API answer is a file object whose embed link carries the link under test.
        fake.answerNextAPIRequestsWith(1, 200,
                                       nlohmann::json{{"type", "file"},
                                                      {"id", screen->arrFiles.front().id()},
                                                      {"expiring_embed_link", {{"url", link}}}}
                                           .dump());
        screen->viewFile(screen->arrFiles.front());
        ASSERT_TRUE(until([&] { return refusals() > before; }));
        EXPECT_FALSE(screen->presentedViewController());
    }
}

} // namespace
