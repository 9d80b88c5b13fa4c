// The file at a name on a server is the whole upload or what was there before, on every road that writes
// a file to a name by its path: one table of endings over the roads (a column each).
#include "platform/foundation/EndingWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/foundation/URL.h"
#include "platform/kits/ReplacingUpload.h"
#include "platform/kits/ftp/CFWriteStream.h"
#include "platform/kits/ftp/FTPClient.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

#include "platform/net/HTTPCoreTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/FTPTestServer.h"
#include "support/RcloneWebDAVServer.h"
#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

namespace {

// How an upload ends.
enum class Ending {
    whole,  // every byte sent and confirmed
    quit,   // the device is asked to end (quit, SIGTERM, SIGHUP: one request) while bytes arrive
    cut426, // the server breaks the data connection off after the first bytes, with 426
    reset,  // the server resets both connections after the first bytes
};

// What the server does about renames.
enum class Renames { replacing, refusedOntoTakenName, none };

struct Case {
    const char* what;
    bool copyThere; // a whole older file is at the name before the upload
    Ending ending;
    Renames renames;
    bool newFileExpected;           // else exactly what was there before (or nothing)
    bool removalUnanswered = false; // the server never answers the removal of what was made
};

const Case cases[] = {
    {"whole, free name", false, Ending::whole, Renames::replacing, true},
    {"whole, over a copy", true, Ending::whole, Renames::replacing, true},
    {"quit, free name", false, Ending::quit, Renames::replacing, false},
    {"quit, over a copy", true, Ending::quit, Renames::replacing, false},
    {"426, free name", false, Ending::cut426, Renames::replacing, false},
    {"426, over a copy", true, Ending::cut426, Renames::replacing, false},
    {"reset, free name", false, Ending::reset, Renames::replacing, false},
    {"reset, over a copy", true, Ending::reset, Renames::replacing, false},
    {"whole, over a copy, no rename onto a taken name", true, Ending::whole, Renames::refusedOntoTakenName,
     true},
    {"quit, over a copy, no rename onto a taken name", true, Ending::quit, Renames::refusedOntoTakenName,
     false},
    {"whole, free name, no rename", false, Ending::whole, Renames::none, true},
    {"426, free name, no rename", false, Ending::cut426, Renames::none, false},
    {"quit, free name, no rename", false, Ending::quit, Renames::none, false},
    {"over a copy, no rename: refused", true, Ending::whole, Renames::none, false},
    {"quit, over a copy, the removal unanswered", true, Ending::quit, Renames::replacing, false, true},
};

// One road that writes a file to a name: started, then polled on the main run loop.
class Road {
  public:
    virtual ~Road() = default;
    virtual void start(const FTPTestServer& server, const std::string& folder,
                       const std::string& localPath) = 0;
    virtual bool ended() const = 0;
    virtual bool succeeded() const = 0;
};

// The FTP browser's upload: the FTP client on a worker thread.
class FTPClientRoad final : public Road {
  public:
    explicit FTPClientRoad(FTPTestUser user = FTPTestServer::writer) : user_(std::move(user)) {}
    ~FTPClientRoad() override {
        if (worker_.joinable()) worker_.join();
    }
    void start(const FTPTestServer& server, const std::string& folder,
               const std::string& localPath) override {
        const auto destination =
            FTPServer::serverWithDestination(server.location() + folder, user_.name, user_.password);
        worker_ = std::thread([this, destination, localPath] {
            succeeded_ = client_.uploadFile(localPath, destination);
            ended_ = true;
        });
    }
    bool ended() const override { return ended_; }
    bool succeeded() const override { return succeeded_; }

  private:
    FTPTestUser user_;
    FTPClient client_;
    std::thread worker_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> succeeded_{false};
};

// The put screen's road: a write stream fed on the main run loop, closed once every byte is written.
class FTPPutRoad final : public Road,
                         public NSStreamDelegate,
                         public std::enable_shared_from_this<FTPPutRoad> {
  public:
    explicit FTPPutRoad(FTPTestUser user = FTPTestServer::writer) : user_(std::move(user)) {}
    void start(const FTPTestServer& server, const std::string& folder,
               const std::string& localPath) override {
        bytes_ = readTextFile(localPath);
        const std::string name = std::filesystem::path(localPath).filename();
        stream_ = CFWriteStreamCreateWithFTPURL(URL::URLWithString(server.url(folder + name)));
        stream_->setProperty(user_.name, kCFStreamPropertyFTPUserName);
        stream_->setProperty(user_.password, kCFStreamPropertyFTPPassword);
        stream_->setDelegate(weak_from_this());
        stream_->scheduleInRunLoop(RunLoop::main());
        stream_->open();
    }
    bool ended() const override { return ended_; }
    bool succeeded() const override { return succeeded_; }
    const std::string& failure() const { return failure_; }

    void stream(FTPStream&, NSStreamEvent event) override {
        if (event == NSStreamEvent::errorOccurred) {
            if (const auto error = stream_->streamError()) failure_ = error->localizedDescription;
            ended_ = true;
            stream_.reset();
        } else if (event == NSStreamEvent::hasSpaceAvailable) {
            if (offset_ == bytes_.size()) {
                stream_->close();
                succeeded_ = !stream_->streamError();
                if (const auto error = stream_->streamError()) failure_ = error->localizedDescription;
                ended_ = true;
                stream_.reset();
                return;
            }
            const long written = stream_->write(
                reinterpret_cast<const std::uint8_t*>(bytes_.data()) + offset_, bytes_.size() - offset_);
            if (written > 0) offset_ += static_cast<std::size_t>(written);
        }
    }

  private:
    FTPTestUser user_;
    std::string failure_;
    std::shared_ptr<CFWriteStream> stream_;
    std::string bytes_;
    std::size_t offset_ = 0;
    bool ended_ = false;
    bool succeeded_ = false;
};

// The WebDAV browser's upload: a PUT through the WebDAV client, heard on the main run loop.
class WebDAVRoad final : public WebDAVRequestDelegate, public std::enable_shared_from_this<WebDAVRoad> {
  public:
    void start(const std::string& rootURL, const std::string& folder, const std::string& localPath) {
        client_ = WebDAVClient::clientWithRootURL(URL::URLWithString(rootURL), "", "");
        client_->enqueueRequest(WebDAVRequest::putRequest(
            WebDAVPath(folder).appendingSegment(std::filesystem::path(localPath).filename()), localPath,
            weak_from_this()));
    }
    bool ended() const { return ended_; }
    bool succeeded() const { return succeeded_; }
    void requestDidSucceedWithResult(const WebDAVRequest&, const WebDAVResult&) override {
        ended_ = succeeded_ = true;
    }
    void requestDidFailWithError(const WebDAVRequest&, const Error& error) override {
        failure_ = error.localizedDescription;
        ended_ = true;
    }
    const std::string& failure() const { return failure_; }

  private:
    std::string failure_;
    std::shared_ptr<WebDAVClient> client_;
    bool ended_ = false;
    bool succeeded_ = false;
};

// A small WebDAV server over a folder that can refuse a MOVE onto a taken name, have no MOVE, or reset a
// PUT once its first bytes are written (tests/support/webdav_file_server.py).
class WebDAVFileServer {
  public:
    WebDAVFileServer() {
        const std::string script =
            std::filesystem::path(QUORVANE_FTP_TEST_SERVER_SCRIPT).parent_path() / "webdav_file_server.py";
        process_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"/usr/bin/python3", script, root_.path(), control_.path()},
            control_.file("server.log"));
        port_ = std::atoi(process_->waitForOutput(TextPattern("^([0-9]+)")).c_str());
    }
    const std::string& root() const { return root_.path(); }
    std::string rootURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void setMode(const std::string& words) {
        std::filesystem::remove(control_.file("out"));
        writeTextFile(control_.file("mode"), words);
    }

  private:
    TemporaryFolder root_;
    TemporaryFolder control_;
    std::unique_ptr<ServerProcess> process_;
    int port_ = 0;
};

// What the uploads told in alerts goes, so no later test sees it.
void dismissAlerts() {
    RunLoop::main().runPending(); // alerts posted last
    const auto shown = UIApplication::sharedApplication().visibleAlertViews();
    for (const auto& alert : shown)
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
}

// The files of the folder on disk, by name.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    return filesBelow(folder);
}

bool holdsTemporaryName(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files)
        if (ReplacingUpload::isTemporaryName(name)) return true;
    return false;
}

// The first bytes of the upload have arrived at the server, under whatever name.
bool bytesArrived(const std::string& folder) {
    for (const auto& [name, bytes] : filesIn(folder))
        if (ReplacingUpload::isTemporaryName(name) || name == "Long.mp3")
            if (!bytes.empty() && bytes != "older whole copy") return true;
    return false;
}

void runTable(const std::function<std::shared_ptr<Road>()>& makeRoad) {
    FTPTestServer server;
    TemporaryFolder local;
    const std::string bytes = stringFromData(patternBytes(700 * 1024, 5));
    writeTextFile(local.file("Long.mp3"), bytes);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "/case" + std::to_string(index++) + "/";
        const std::string onDisk = server.root() + folder;
        std::filesystem::create_directories(onDisk);
        const std::string before = "older whole copy";
        if (c.copyThere) writeTextFile(onDisk + "Long.mp3", before);
        for (const char* command : {"STOR", "RNTO", "RNFR", "DELE"})
            server.answerNormally(command);
        if (c.removalUnanswered) server.neverAnswer("DELE");
        if (c.renames == Renames::refusedOntoTakenName) server.refuseRenamesOntoTakenNames();
        if (c.renames == Renames::none) server.answerWith("RNFR", "502 Command not implemented.");
        if (c.ending == Ending::quit) server.receiveStoresAt(100 * 1024);
        if (c.ending == Ending::cut426) server.cutDataMidway("STOR");
        if (c.ending == Ending::reset) server.resetStoreMidway();

        const auto road = makeRoad();
        road->start(server, folder, local.file("Long.mp3"));
        if (c.ending == Ending::quit) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return bytesArrived(onDisk); }, 20));
            const auto asked = std::chrono::steady_clock::now();
            TerminationRequest::request();
            EndingWork::waitWithinBound();
            // Within the bound the ending keeps, the name is as it was and nothing the upload made is left.
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1200));
            // A server that does not answer in time keeps the temporary file; the name is untouched. On a
            // loaded machine the store may have ended whole before the request: the name then holds the
            // whole new file and nothing is left to remove, never anything between.
            const auto files = filesIn(onDisk);
            const std::string atName = files.count("Long.mp3") ? files.at("Long.mp3") : "";
            const bool endedWhole = atName == bytes;
            EXPECT_TRUE(atName == (c.copyThere ? before : "") || endedWhole);
            EXPECT_EQ(holdsTemporaryName(files), c.removalUnanswered && !endedWhole);
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return road->ended(); }, 20));
            TerminationRequest::withdrawForTesting();
            continue;
        }
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return road->ended(); }, 20));
        EXPECT_EQ(road->succeeded(), c.newFileExpected);
        // What a failed upload made goes without the road waiting for it: wait for that state.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !holdsTemporaryName(filesIn(onDisk)); }, 20));
        EndingWork::waitWithinBound(); // nothing is left to do: returns at once
        TerminationRequest::withdrawForTesting();
        const auto files = filesIn(onDisk);
        EXPECT_EQ(files.size(), c.newFileExpected || c.copyThere ? 1u : 0u);
        const std::string expected = c.newFileExpected ? bytes : c.copyThere ? before : "";
        EXPECT_TRUE((files.count("Long.mp3") ? files.at("Long.mp3") : "") == expected);
    }
}

TEST(ReplacingUploadTableTest, TheFTPBrowsersUploadLeavesTheWholeFileOrWhatWasThere) {
    runTable([] { return std::make_shared<FTPClientRoad>(); });
}

TEST(ReplacingUploadTableTest, TheFTPPutStreamLeavesTheWholeFileOrWhatWasThere) {
    runTable([] { return std::make_shared<FTPPutRoad>(); });
}

// The WebDAV column: rclone (as a user meets it), slowed for the endings, and a server of its own for
// what rclone never does.
struct WebDAVCase {
    const char* what;
    bool copyThere;
    bool quit;        // the device is asked to end while bytes arrive (rclone at 100 KB a second)
    const char* mode; // the file server's mode; nullptr: rclone
    bool newFileExpected;
};

const WebDAVCase webDAVCases[] = {
    {"whole, free name", false, false, nullptr, true},
    {"whole, over a copy", true, false, nullptr, true},
    {"quit, free name", false, true, nullptr, false},
    {"quit, over a copy", true, true, nullptr, false},
    {"reset, free name", false, false, "reset-put", false},
    {"reset, over a copy", true, false, "reset-put", false},
    {"whole, over a copy, no move onto a taken name", true, false, "refuse-overwrite", true},
    {"whole, free name, no move: stored directly", false, false, "no-move", true},
    {"whole, over a copy, no move", true, false, "no-move", false},
};

TEST(ReplacingUploadTableTest, TheWebDAVPutLeavesTheWholeFileOrWhatWasThere) {
    RcloneWebDAVServer rclone;
    RcloneWebDAVServer slowRclone({}, "100k");
    WebDAVFileServer fileServer;
    TemporaryFolder local;
    const std::string bytes = stringFromData(patternBytes(700 * 1024, 9));
    writeTextFile(local.file("Long.mp3"), bytes);
    const std::string before = "older whole copy";
    int index = 0;
    for (const WebDAVCase& c : webDAVCases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "/case" + std::to_string(index++) + "/";
        const std::string root = c.mode ? fileServer.root() : c.quit ? slowRclone.root() : rclone.root();
        const std::string rootURL = c.mode   ? fileServer.rootURL()
                                    : c.quit ? slowRclone.rootURL()
                                             : rclone.rootURL();
        if (c.mode) fileServer.setMode(c.mode);
        const std::string onDisk = root + folder;
        std::filesystem::create_directories(onDisk);
        if (c.copyThere) writeTextFile(onDisk + "Long.mp3", before);

        const auto road = std::make_shared<WebDAVRoad>();
        road->start(rootURL, folder, local.file("Long.mp3"));
        if (c.quit) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return bytesArrived(onDisk); }, 20));
            const auto asked = std::chrono::steady_clock::now();
            TerminationRequest::request();
            EndingWork::waitWithinBound();
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1200));
            TerminationRequest::withdrawForTesting();
        } else {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return road->ended(); }, 20));
            EXPECT_EQ(road->succeeded(), c.newFileExpected);
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return !holdsTemporaryName(filesIn(onDisk)); }, 20));
        }
        auto files = filesIn(onDisk);
        // rclone holds a given-up PUT's file locked (423) while it still reads what was sent, past the
        // ending's bound: its removal may be refused. Only the upload's own hidden file may then stay.
        const auto temporaryFiles = std::erase_if(
            files, [](const auto& file) { return ReplacingUpload::isTemporaryName(file.first); });
        EXPECT_LE(temporaryFiles, c.quit ? 1u : 0u);
        const std::string expected = c.newFileExpected ? bytes : c.copyThere ? before : "";
        const std::string atName = files.count("Long.mp3") ? files.at("Long.mp3") : "";
        // A store that ended whole before the request leaves the whole new file.
        const bool endedWhole = c.quit && atName == bytes;
        EXPECT_TRUE(atName == expected || endedWhole);
        EXPECT_EQ(files.size(), c.newFileExpected || c.copyThere || endedWhole ? 1u : 0u);
    }
    dismissAlerts();
}

// What a server holds after an upload, by path below the case's folder: "new" (the whole upload),
// "older" (the copy that was at the name), "other" (a file of the user's own), or the text of a file in a
// folder; the upload's temporary name is written "<temporary>".
using Holdings = std::map<std::string, std::string>;

enum class RoadKind { ftpUpload, ftpPut, webDAVPut };

// A name that holds no file, a step that fails between two, a right refused, an answer read as more than it
// says: each case on the roads it names, on a server of its own, all side by side.
// What is at the name before the upload.
enum class Before {
    nothing,
    copy,        // a whole older file
    folder,      // a folder with files in it
    copyAndAside // a whole older file, and a file of the user's own at "NAME (older copy).EXT"
};

struct RefusalCase {
    const char* what;
    std::vector<RoadKind> roads;
    // FTP: what the server does ("" as usual, "storer": the account may store but not rename or delete,
    // "refuse-taken", "break-down", or a hostile reply "COMMAND CODE"s, ";" between); WebDAV: the file
    // server's mode, "rclone" for rclone.
    const char* server;
    Before before;
    bool succeeds;
    Holdings holds;      // what the server holds after, by names with NAME for the upload's name
    const char* told;    // what the user is told (console and, while the device runs, an alert); "" none
    const char* failure; // a text the failure names; "" none
};

const std::vector<RoadKind> ftpRoads{RoadKind::ftpUpload, RoadKind::ftpPut};
const std::vector<RoadKind> webDAVRoad{RoadKind::webDAVPut};
const Holdings olderOnly{{"NAME", "older"}};
const Holdings newOnly{{"NAME", "new"}};
const Holdings olderAndLeftover{{"NAME", "older"}, {"<temporary>", "new"}};
const Holdings folderUntouched{{"NAME/inside.txt", "inside"}, {"NAME/deeper/more.txt", "more"}};

// clang-format off
const RefusalCase refusalCases[] = {
    {"a folder at the name: refused, untouched", ftpRoads, "", Before::folder, false, folderUntouched, "",
     "a folder named NAME is on the server"},
    {"a folder at the name: refused, untouched", webDAVRoad, "rclone", Before::folder, false, folderUntouched, "",
     "a folder named NAME is on the server"},
    {"no rename onto a taken name, the server breaks down once the older copy is aside", ftpRoads, "break-down",
     Before::copy, false, {{"NAME_ASIDE", "older"}, {"<temporary>", "new"}}, "is now NAME_ASIDE", ""},
    {"no move onto a taken name, the server breaks down once the older copy is aside", webDAVRoad,
     "refuse-overwrite outage-after-aside", Before::copy, false, {{"NAME_ASIDE", "older"}, {"<temporary>", "new"}},
     "is now NAME_ASIDE", ""},
    {"no rename onto a taken name, the aside name taken", ftpRoads, "refuse-taken", Before::copyAndAside, true,
     {{"NAME", "new"}, {"NAME_ASIDE", "other"}}, "", ""},
    {"no move onto a taken name, the aside name taken", webDAVRoad, "refuse-overwrite", Before::copyAndAside, true,
     {{"NAME", "new"}, {"NAME_ASIDE", "other"}}, "", ""},
    {"rename refused by rights (elrw), free name: stored whole", ftpRoads, "storer", Before::nothing, true, newOnly,
     "", ""},
    {"rename refused by rights (elrw), over a copy: refused", ftpRoads, "storer", Before::copy, false, olderOnly, "",
     "cannot rename"},
    {"MOVE refused by rights (403), free name: stored whole", webDAVRoad, "forbid-move", Before::nothing, true,
     newOnly, "", ""},
    {"MOVE refused by rights (403), over a copy: refused", webDAVRoad, "forbid-move", Before::copy, false,
     olderOnly, "", "refused to rename"},
    {"MOVE unsupported (501), over a copy: refused", webDAVRoad, "no-move", Before::copy, false, olderOnly, "",
     "cannot rename"},
    {"RNTO refused (553) after RNFR was taken, free name: stored whole", ftpRoads, "RNTO 553", Before::nothing,
     true, newOnly, "", ""},
    {"RNTO unsupported (502) after RNFR was taken, free name: stored whole", ftpRoads, "RNTO 502", Before::nothing,
     true, newOnly, "", ""},
    {"MOVE of the upload answered 403, free name: stored whole", webDAVRoad, "move-answer=403", Before::nothing,
     true, newOnly, "", ""},
    {"RNTO refused over a copy, DELE refused: the leftover named", ftpRoads, "RNTO 550;DELE 550", Before::copy,
     false, olderAndLeftover, "(the whole upload of NAME) stays on the server", "refused to rename"},
    {"MOVE answered 423 over a copy, DELETE refused: the leftover named", webDAVRoad,
     "move-answer=423 delete-answer=403", Before::copy, false, olderAndLeftover,
     "(the whole upload of NAME) stays on the server", "refused to rename"},
    {"MOVE answered 207 with a failing member, over a copy", webDAVRoad, "move-answer=207", Before::copy, false,
     olderOnly, "", "refused to rename"},
    {"MOVE answered 207 with a failing member, free name", webDAVRoad, "move-answer=207", Before::nothing, false,
     {}, "", "refused to rename"},
    {"MOVE answered 403 over a copy", webDAVRoad, "move-answer=403", Before::copy, false, olderOnly, "",
     "refused to rename"},
    {"MOVE answered 412 over a copy", webDAVRoad, "move-answer=412", Before::copy, false, olderOnly, "",
     "refused to rename"},
    {"MOVE answered 423 over a copy", webDAVRoad, "move-answer=423", Before::copy, false, olderOnly, "",
     "refused to rename"},
    {"MOVE answered 202, free name", webDAVRoad, "move-answer=202", Before::nothing, false, {}, "",
     "refused to rename"},
};
// clang-format on

// The FTP server as the case says.
void setUp(FTPTestServer& server, const std::string& what) {
    if (what == "refuse-taken") return server.refuseRenamesOntoTakenNames();
    if (what == "break-down") return server.refuseRenamesOntoTakenNamesThenBreakDown();
    if (what.empty() || what == "storer") return;
    for (std::size_t start = 0; start < what.size();) {
        const std::size_t end = std::min(what.find(';', start), what.size());
        const std::string reply = what.substr(start, end - start);
        const std::string command = reply.substr(0, reply.find(' '));
        server.answerWith(command, reply.substr(command.size() + 1) + " Refused by the test.");
        start = end + 1;
    }
}

std::string withNames(std::string text, const std::string& name) {
    const std::string aside = ReplacingUpload::asideName(name, 1);
    for (const auto& [word, value] :
         {std::pair<std::string, std::string>{"NAME_ASIDE", aside}, {"NAME", name}}) {
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + value.size()))
            text.replace(at, word.size(), value);
    }
    return text;
}

// What the folder holds, temporary names written "<temporary>".
Holdings holdingsOf(const std::string& folder) {
    Holdings holds;
    for (const auto& [path, bytes] : filesBelow(folder))
        holds[ReplacingUpload::isTemporaryName(path) ? "<temporary>" : path] = bytes;
    return holds;
}

// The holdings with each file's bytes named as the table names them, for a readable failure.
Holdings named(Holdings holds, const std::map<std::string, std::string>& names) {
    for (auto& [path, bytes] : holds)
        if (const auto name = names.find(bytes); name != names.end()) bytes = name->second;
    return holds;
}

// One road of one case, with the server it writes to.
struct RunningCase {
    const RefusalCase* row;
    RoadKind road;
    std::string name;
    std::string onDisk;
    std::unique_ptr<FTPTestServer> ftp;
    std::unique_ptr<WebDAVFileServer> webDAV;
    std::unique_ptr<RcloneWebDAVServer> rclone;
    std::shared_ptr<FTPClientRoad> upload;
    std::shared_ptr<FTPPutRoad> put;
    std::shared_ptr<WebDAVRoad> webDAVPut;
    Holdings expected;

    bool ended() const { return upload ? upload->ended() : put ? put->ended() : webDAVPut->ended(); }
    bool succeeded() const {
        return upload ? upload->succeeded() : put ? put->succeeded() : webDAVPut->succeeded();
    }
};

TEST(ReplacingUploadTableTest, NoUploadReplacesWhatIsNoFileOrLeavesTheOlderCopyUntold) {
    ConsoleCapture console;
    TemporaryFolder local;
    const std::string bytes = stringFromData(patternBytes(64 * 1024, 11));
    const std::string before = "older whole copy";
    const std::string other = "a file of the user's own";
    std::vector<std::unique_ptr<RunningCase>> running;
    int index = 0;
    for (const RefusalCase& row : refusalCases) {
        // One server per case, shared by the case's FTP roads (each in a folder of its own).
        std::unique_ptr<FTPTestServer> ftpServer;
        for (const RoadKind road : row.roads) {
            auto run = std::make_unique<RunningCase>();
            run->row = &row;
            run->road = road;
            run->name = "take" + std::to_string(index++) + ".mp3";
            writeTextFile(local.file(run->name), bytes);
            const std::string folder = "/case/";
            std::string root;
            if (road == RoadKind::webDAVPut) {
                if (std::string(row.server) != "rclone") {
                    run->webDAV = std::make_unique<WebDAVFileServer>();
                    run->webDAV->setMode(row.server);
                    root = run->webDAV->root();
                } else {
                    run->rclone = std::make_unique<RcloneWebDAVServer>();
                    root = run->rclone->root();
                }
            } else {
                run->ftp = std::make_unique<FTPTestServer>();
                setUp(*run->ftp, row.server);
                root = run->ftp->root();
            }
            run->onDisk = root + folder;
            std::filesystem::create_directories(run->onDisk);
            if (row.before == Before::copy || row.before == Before::copyAndAside)
                writeTextFile(run->onDisk + run->name, before);
            if (row.before == Before::copyAndAside)
                writeTextFile(run->onDisk + ReplacingUpload::asideName(run->name, 1), other);
            if (row.before == Before::folder) {
                std::filesystem::create_directories(run->onDisk + run->name + "/deeper");
                writeTextFile(run->onDisk + run->name + "/inside.txt", "inside");
                writeTextFile(run->onDisk + run->name + "/deeper/more.txt", "more");
            }
            for (const auto& [name, holds] : row.holds) {
                const std::string& content = holds == "new"     ? bytes
                                             : holds == "older" ? before
                                             : holds == "other" ? other
                                                                : holds;
                run->expected[withNames(name, run->name)] = content;
            }
            const FTPTestUser user =
                std::string(row.server) == "storer" ? FTPTestServer::storer : FTPTestServer::writer;
            if (road == RoadKind::webDAVPut) {
                run->webDAVPut = std::make_shared<WebDAVRoad>();
                run->webDAVPut->start(run->webDAV ? run->webDAV->rootURL() : run->rclone->rootURL(), folder,
                                      local.file(run->name));
            } else {
                if (road == RoadKind::ftpUpload) {
                    run->upload = std::make_shared<FTPClientRoad>(user);
                    run->upload->start(*run->ftp, folder, local.file(run->name));
                } else {
                    run->put = std::make_shared<FTPPutRoad>(user);
                    run->put->start(*run->ftp, folder, local.file(run->name));
                }
            }
            running.push_back(std::move(run));
        }
    }
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return std::all_of(running.begin(), running.end(), [](const auto& run) { return run->ended(); });
        },
        60));
    // What a failed upload made goes without the road waiting for it: wait for that state.
    RunLoop::main().runUntil(
        [&] {
            return std::all_of(running.begin(), running.end(),
                               [](const auto& run) { return holdingsOf(run->onDisk) == run->expected; });
        },
        20);
    RunLoop::main().runPending(); // the alerts posted last
    std::vector<std::string> alerts;
    for (const auto& alert : UIApplication::sharedApplication().visibleAlertViews())
        alerts.push_back(alert->message);
    const auto told = [&](const std::string& text) {
        return console.contains(text) &&
               std::any_of(alerts.begin(), alerts.end(),
                           [&](const std::string& alert) { return alert.find(text) != std::string::npos; });
    };
    for (const auto& run : running) {
        SCOPED_TRACE(std::string(run->row->what) + (run->road == RoadKind::ftpUpload ? " (FTP upload)"
                                                    : run->road == RoadKind::ftpPut  ? " (FTP put)"
                                                                                     : " (WebDAV PUT)"));
        EXPECT_EQ(run->succeeded(), run->row->succeeds);
        const std::map<std::string, std::string> tags{{bytes, "new"}, {before, "older"}, {other, "other"}};
        EXPECT_EQ(named(holdingsOf(run->onDisk), tags), named(run->expected, tags));
        if (*run->row->told) {
            EXPECT_TRUE(told(withNames(run->row->told, run->name))) << withNames(run->row->told, run->name);
        }
        if (*run->row->failure) {
            const std::string failure = withNames(run->row->failure, run->name);
            const std::string said = run->upload ? ""
                                     : run->put  ? run->put->failure()
                                                 : run->webDAVPut->failure();
            EXPECT_TRUE(run->upload ? console.contains(failure) : said.find(failure) != std::string::npos)
                << failure << " / " << said;
        }
    }
    dismissAlerts();
}

TEST(ReplacingUploadTableTest, TemporaryNamesAreHiddenOfOneShapeAndRandom) {
    const std::string first = ReplacingUpload::temporaryName();
    EXPECT_TRUE(first.starts_with("."));
    EXPECT_TRUE(ReplacingUpload::isTemporaryName(first));
    EXPECT_NE(first, ReplacingUpload::temporaryName());
    for (const char* other : {".quorvane-upload-", ".quorvane-upload-0123456789ABCDEF", "Long.mp3",
                              ".quorvane-upload-0123456789abcdef0"})
        EXPECT_FALSE(ReplacingUpload::isTemporaryName(other)) << other;
}

TEST(ReplacingUploadTableTest, TheOlderCopyGoesToAListedNameThatKeepsItsExtension) {
    EXPECT_EQ(ReplacingUpload::asideName("memo.mp3", 1), "memo (older copy).mp3");
    EXPECT_EQ(ReplacingUpload::asideName("memo.mp3", 2), "memo (older copy 2).mp3");
    EXPECT_EQ(ReplacingUpload::asideName("a.b.mp3", 1), "a.b (older copy).mp3");
    EXPECT_EQ(ReplacingUpload::asideName("memo", 3), "memo (older copy 3)");
    EXPECT_EQ(ReplacingUpload::asideName(".rc", 1), ".rc (older copy)");
    EXPECT_FALSE(ReplacingUpload::asideName("memo.mp3", 1).starts_with("."));
}

} // namespace
