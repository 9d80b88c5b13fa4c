/*
 * Builds, for each listing form, a folder on the test server that holds "a.mp3", the form's own
 * file and "sentinel.mp3". When the form gives a line, that folder also gets a fixed LIST reply;
 * otherwise the server lists its disk. The server's files are recorded once everything is set up.
 * Four tests then walk every form in turn. Opening the folder checks the listed entries and the
 * console line about unread lines; tapping an entry checks for a single exact RETR or an alert.
 * Download and delete through the browser check the requests sent, and a login aimed at each
 * folder checks the stored settings.
 */
#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPSettingViewController.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ServerNameTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One form of listing line, in a folder of its own between two plain files ("a.mp3" before it,
// "sentinel.mp3" after it), each a file on the server's disk.
struct ListingForm {
    // The folder's name under the server root, which is also the text of its row in the root
    // browser and the key that rowOf looks for.
    std::string folder;
    // The line as a fixed listing sends it; empty: the server lists its disk itself.
    std::string line;
    // The file the line lists, on the server's disk; empty: none.
    std::string diskName;
    // The entry's name as listed; none when the line cannot be read.
    std::optional<std::string> listedAs;
    // Whether a request can name the entry.
    bool usable = true;
    // How many lines of the listing cannot be read, and the first of them as told.
    int passedOver = 0;
    // passedOverText leaves the closing quote off, so a told message only has to start with this
    // text; for the "lf" form it is just "-rw-", the start of the line its newline cut short.
    std::string firstPassedOver = {};
};

// What a listing that passed lines over is told with.
std::string passedOverText(const ListingForm& form) {
    // For the "unreadable" form this gives 1 line could not be read, the first "this is not a
    // listing line, and 2 gives "lines".
    return std::to_string(form.passedOver) + (form.passedOver == 1 ? " line" : " lines") +
           " could not be read, the first \"" + form.firstPassedOver;
}

// A long-listing line up to the name with size 4, the length fixedContentsOf writes; the fixed
// listings add a name and "\r\n" to it.
const std::string plainLine = "-rw-r--r--   1 owner    group    4 Jan 02 10:00 ";

// Fields fill in declaration order: folder, line, diskName, listedAs, usable, passedOver,
// firstPassedOver. Every form with usable false ("injection", "cr", "tab") lists a name holding a
// "\r" or a "\t". The table is built once and returned by reference, so every test walks the same
// forms in the same order.
const std::vector<ListingForm>& listingForms() {
    static const std::vector<ListingForm> forms = {
        {"longIso", "-rw-r--r-- 1 u g 4 2024-01-02 10:00 iso.mp3", "iso.mp3", "iso.mp3"},
        {"otherLanguage", "-rw-r--r-- 1 u g 4 Dez 02 10:00 dez.mp3", "dez.mp3", "dez.mp3"},
        {"umlautMonth", "-rw-r--r-- 1 u g 4 M\xC3\xA4r 02  2023 maerz.mp3", "maerz.mp3", "maerz.mp3"},
        {"unknownMonth", "-rw-r--r-- 1 u g 4 Xyz 02 10:00 nodate.mp3", "nodate.mp3", "nodate.mp3"},
        {"netWare", "- [RWCEAFMS] user 4 Jan 02 10:00    netware.mp3", "netware.mp3", "netware.mp3"},
        {"blankOwner", "-rw-r--r-- 1 CORP\\user one  domain users 4 Jan 02 10:00 corp.mp3", "corp.mp3",
         "corp.mp3"},
        // An IIS listing: the blank after the size's one is the name's own.
        {"dosLeadingBlank", "10-14-13  10:23AM                    4  lead.mp3", " lead.mp3", " lead.mp3"},
        {"unreadable", "this is not a listing line", "", std::nullopt, true, 1, "this is not a listing line"},
        // A name holding a command after a "\r", which libcurl's ASCII mode made a line of its own.
        {"injection", plainLine + "a.mp3\rDELE sentinel.mp3", "", "a.mp3\rDELE sentinel.mp3", false},
        {"cr", "", "a.mp3\rtail.mp3", "a.mp3\rtail.mp3", false},
        {"lf", "", "\nm.mp3", std::nullopt, true, 2, "-rw-"},
        {"tab", "", "tab\tname.mp3", "tab\tname.mp3", false},
    };
    return forms;
}

// Four bytes, as every fixed line declares, told apart within a folder.
std::string fixedContentsOf(const std::string& name) {
    // Every name other than the two neighbours gets "form", so a download that fetched a neighbour
    // instead of the form's file shows up as different bytes.
    if (name == "a.mp3") return "aaaa";
    return name == "sentinel.mp3" ? "sent" : "form";
}

// The listing table on the FTP screens: every readable entry listed and acted on by its own name only,
// what cannot be read or named told.
class ListControllerListingFormsTest : public FTPScreenTest {
  protected:
    // Files are written in binary so their bytes are exactly those fixedContentsOf gives. A form
    // with an empty diskName, such as "injection", has no file of its own on disk. serverBefore is
    // taken only after every folder exists, so the later comparisons cover all of them.
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
        for (const auto& form : listingForms()) {
            const std::string folder = server->root() + "/" + form.folder;
            fs::create_directories(folder);
            // The std::string casts give the initializer list one element type; an empty diskName
            // is skipped by the check below.
            for (const std::string& name : {std::string("a.mp3"), form.diskName, std::string("sentinel.mp3")})
                if (!name.empty())
                    std::ofstream(folder + "/" + name, std::ios::binary) << fixedContentsOf(name);
            // Without a fixed line the server writes the listing itself, so a name with "\r", "\n"
            // or "\t" on disk reaches the browser as the server sends it.
            if (!form.line.empty())
                server->setListing("/" + form.folder, plainLine + "a.mp3\r\n" + form.line + "\r\n" +
                                                          plainLine + "sentinel.mp3\r\n");
        }
        serverBefore = filesBeneath(server->root());
    }

    // The file entries the browser lists, by the names the server listed, sorted.
    static std::vector<std::string> listedFiles(ListController& browser) {
        std::vector<std::string> names;
        for (const auto& entry : browser.arrDictFiles)
            names.push_back(entry.nameBytes);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The two neighbours are always expected; the form's own entry only when its line can be read.
    // Sorting matches listedFiles, so row order does not matter.
    static std::vector<std::string> readableEntries(const ListingForm& form) {
        std::vector<std::string> names = {"a.mp3", "sentinel.mp3"};
        if (form.listedAs) names.push_back(*form.listedAs);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns -1 when no entry has the name. openFolder checks for that, and the other callers
    // hand the row to the driver as it is.
    static int rowOf(const std::vector<FTPListingEntry>& entries, const std::string& nameBytes) {
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].nameBytes == nameBytes) return static_cast<int>(row);
        return -1;
    }
    // The folder's browser, pushed from the root browser by tapping its row.
    std::shared_ptr<ListController> openFolder(ListController& rootBrowser, const ListingForm& form) {
        const int row = rowOf(rootBrowser.arrDictFolder, form.folder);
        EXPECT_GE(row, 0);
        EXPECT_TRUE(driver.tapRow(0, row));
        EXPECT_TRUE(untilQuiet());
        return topBrowser();
    }
    // Tests read this count before and after an action. The difference is what that action told:
    // one line per listing with passed-over lines, however many lines were passed over.
    std::size_t linesTellingUnread() const {
        const auto lines = console.lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("could not be read") != std::string::npos;
            }));
    }
    // Paths only, sorted; callers call forgetRequests first so that only their own action's
    // requests are counted.
    std::vector<std::string> commands(const std::string& command) {
        std::vector<std::string> found;
        for (const auto& request : server->requests())
            if (request.command == command) found.push_back(request.path);
        std::sort(found.begin(), found.end());
        return found;
    }
    // An empty string when no alert or message is shown, so find() on it returns npos and the
    // check fails instead of reading a missing value.
    std::string alertMessage() {
        auto alert = driver.alert();
        return alert && alert->message ? *alert->message : "";
    }

    std::map<std::string, std::string> serverBefore;
};

constexpr const char* unusableName = "its name holds a control character, which no FTP request can carry";

// One root browser serves every form: each folder is opened by tapping its row and left with back.
// The test then checks the rows, the status text and exactly one console line when lines were
// passed over.
TEST_F(ListControllerListingFormsTest, TheBrowserListsEveryReadableEntryAndTellsWhatItCouldNotRead) {
    auto rootBrowser = showBrowser();
    for (const auto& form : listingForms()) {
        SCOPED_TRACE(form.folder);
        const std::size_t toldBefore = linesTellingUnread();
        auto browser = openFolder(*rootBrowser, form);
        ASSERT_TRUE(browser);
        ASSERT_NE(browser, rootBrowser);
        EXPECT_EQ(listedFiles(*browser), readableEntries(form));
        EXPECT_EQ(browser->status, "List succeeded");
        // Both counts come from the same console, which only grows, so the unsigned difference
        // cannot wrap.
        EXPECT_EQ(linesTellingUnread() - toldBefore, form.passedOver > 0 ? 1u : 0u);
        if (form.passedOver > 0) {
            EXPECT_TRUE(console.contains("FTP listing of " + server->location() + "/" + form.folder +
                                         "/: " + passedOverText(form)));
        }

        // Tapping the entry downloads exactly it, or tells that its name cannot be used.
        if (form.listedAs) {
            // Clears the server's request log, so the RETR check below sees only this tap's
            // download.
            server->forgetRequests();
            ASSERT_TRUE(driver.tapRow(1, rowOf(browser->arrDictFiles, *form.listedAs)));
            ASSERT_TRUE(driver.tapAlertButton("Yes"));
            ASSERT_TRUE(untilQuiet());
            if (form.usable) {
                EXPECT_EQ(commands("RETR"),
                          (std::vector<std::string>{"/" + form.folder + "/" + *form.listedAs}));
                // The file lands at the top of the documents folder under its listed name.
                // operator[] yields an empty string for a missing file, so a download that never
                // landed fails against the four expected bytes.
                EXPECT_EQ(filesBeneath(documents())[*form.listedAs], fixedContentsOf(*form.listedAs));
            } else {
                EXPECT_EQ(commands("RETR"), std::vector<std::string>{});
                EXPECT_EQ(alertTitle(), "Error");
                EXPECT_NE(alertMessage().find(unusableName), std::string::npos) << alertMessage();
                ASSERT_TRUE(driver.tapAlertButton("Ok"));
                EXPECT_EQ(topBrowser(), browser) << "the browser stays";
            }
        }
        // Popping back to the root keeps rootBrowser on top, so the next openFolder taps a row of
        // the root listing.
        ASSERT_TRUE(driver.back());
        ASSERT_TRUE(untilQuiet());
    }
    // Listing and downloading must leave every server file, and its bytes, as SetUp left them.
    EXPECT_EQ(filesBeneath(server->root()), serverBefore);
}

// Each iteration selects one folder row in edit mode and downloads it. Every readable entry with a
// usable name must land under documents/<folder>/ with its own bytes, and the RETR paths must
// match. At most one alert may be shown, and the browser must be back to listing afterwards.
TEST_F(ListControllerListingFormsTest, AFolderDownloadFetchesEveryReadableEntryAndNamesWhatItCouldNot) {
    auto browser = showBrowser();
    for (const auto& form : listingForms()) {
        SCOPED_TRACE(form.folder);
        server->forgetRequests();
        ASSERT_TRUE(driver.tap("ftp.editButton"));
        ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrDictFolder, form.folder)));
        ASSERT_TRUE(driver.tap("ftp.downloadButton"));
        ASSERT_TRUE(untilQuiet());

        std::map<std::string, std::string> arrived;
        std::vector<std::string> fetched;
        for (const auto& name : readableEntries(form)) {
            // The string is compared with an optional, which is true when listedAs is empty or
            // differs. For "cr" the entries are "a.mp3", "a.mp3\rtail.mp3" and "sentinel.mp3"; the
            // middle one equals listedAs and usable is false, so two files are expected.
            if (name != form.listedAs || form.usable) {
                arrived[form.folder + "/" + name] = fixedContentsOf(name);
                fetched.push_back("/" + form.folder + "/" + name);
            }
        }
        auto landed = filesBeneath(documents());
        // Keeps only paths that start with "<folder>/", since files from earlier iterations stay
        // in the documents folder.
        std::erase_if(landed, [&](const auto& file) { return file.first.rfind(form.folder + "/", 0) != 0; });
        EXPECT_EQ(landed, arrived);
        EXPECT_EQ(commands("RETR"), fetched);
        // The passed-over case is checked first. Only "unreadable" and "lf" pass lines over, and
        // both have usable true, so no form needs both messages. The readable entries are still
        // expected to arrive even though the alert says the listing is not whole.
        if (form.passedOver > 0) {
            EXPECT_EQ(alertMessage().rfind("Could not download " + form.folder +
                                               ": its listing is not whole: " + passedOverText(form),
                                           0),
                      0u)
                << alertMessage();
        } else if (!form.usable) {
            EXPECT_EQ(alertMessage(),
                      "Could not download " + form.folder + "/" + *form.listedAs + ": " + unusableName);
        } else {
            EXPECT_EQ(driver.alert(), nullptr);
        }
        if (driver.alert()) {
            ASSERT_TRUE(driver.tapAlertButton("Ok"));
        }
        // After any alert the browser's operation is back to listing, ready for the next
        // selection.
        EXPECT_EQ(browser->networkOperation, ListController::list);
    }
    EXPECT_EQ(filesBeneath(server->root()), serverBefore);
}

// When the form's line cannot be read, the delete targets "sentinel.mp3" instead. So "unreadable"
// expects the single DELE "/unreadable/sentinel.mp3". "injection" lists "a.mp3\rDELE
// sentinel.mp3", which is not usable, so no DELE at all is sent and both neighbours stay.
TEST_F(ListControllerListingFormsTest, ADeleteRemovesTheNamedEntryOnlyOrTellsItCannot) {
    auto rootBrowser = showBrowser();
    for (const auto& form : listingForms()) {
        SCOPED_TRACE(form.folder);
        auto browser = openFolder(*rootBrowser, form);
        ASSERT_TRUE(browser);
        const std::string named = form.listedAs.value_or("sentinel.mp3");
        const bool removable = !form.listedAs || form.usable;
        // Taken per iteration, because earlier iterations have already removed files.
        const auto before = filesBeneath(server->root());
        server->forgetRequests();
        ASSERT_TRUE(driver.swipeRow(1, rowOf(browser->arrDictFiles, named)));
        ASSERT_TRUE(driver.chooseMenuItem("Delete"));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        auto left = before;
        // For a removable name the expected server state loses exactly that one file, keyed by its
        // path relative to the root.
        if (removable) left.erase(form.folder + "/" + named);
        EXPECT_EQ(filesBeneath(server->root()), left);
        EXPECT_EQ(commands("DELE"), removable ? std::vector<std::string>{"/" + form.folder + "/" + named}
                                              : std::vector<std::string>{});
        if (!removable) {
            EXPECT_EQ(alertTitle(), "Not deleted");
            EXPECT_EQ(alertMessage(), "Not deleted from the server: " + named);
            ASSERT_TRUE(driver.tapAlertButton("Ok"));
        }
        EXPECT_EQ(topBrowser(), browser);
        ASSERT_TRUE(driver.back());
        ASSERT_TRUE(untilQuiet());
    }
}

// A fresh settings screen is presented per form, with the host pointed straight at the folder. The
// login must close the form, leave no status and store the success flag. The value stored under
// FTPSettingKey::hostName must be "owner", the owner column of plainLine, for fixed listings. For
// listings the server writes itself, it must be the name of the user the test runs as.
TEST_F(ListControllerListingFormsTest, TheLoginSucceedsOnAFolderHoldingEachForm) {
    const std::string serverUser = getpwuid(getuid())->pw_name;
    for (const auto& form : listingForms()) {
        SCOPED_TRACE(form.folder);
        const std::size_t toldBefore = linesTellingUnread();
        auto settings = std::make_shared<FTPSettingViewController>();
        present(settings);
        settings->hostName->text = server->location() + "/" + form.folder + "/";
        settings->userName->text = FTPTestServer::writer.name;
        settings->passWord->text = FTPTestServer::writer.password;
        ASSERT_TRUE(driver.tap("ftp.loginButton"));
        // Waits until the settings screen stops receiving; settle() then runs the UI work still
        // queued before the checks.
        ASSERT_TRUE(until([&] { return !settings->isReceiving(); }));
        driver.settle();
        EXPECT_EQ(settings->status, std::nullopt);
        EXPECT_EQ(root->presentedViewController(), nullptr) << "the form closed";
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(FTPSettingKey::hostName),
                  form.line.empty() ? serverUser : "owner");
        EXPECT_EQ(linesTellingUnread() - toldBefore, form.passedOver > 0 ? 1u : 0u);
    }
}

} // namespace
