#pragma once

#include "platform/foundation/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The file at a name on a server is the whole upload or what was there before, on every road that writes
// a file to a name by its path (FTP STOR, WebDAV PUT), and only a name just found to hold a file is
// replaced. Before the store, the road looks at the name (something not a file there refuses the upload)
// and asks whether the server renames, before it makes any file: where it does, the upload goes under a
// temporary name beside the name and is renamed onto it once the server has confirmed it whole (commit);
// where it does not, a free name takes the upload directly and a taken one refuses it. A given-up upload's
// temporary file, or the partial file a direct store made at a free name, is removed, or named to the user.
//
// Where the server refuses a rename onto a taken name, the file there goes to a name the browser lists,
// "memo (older copy).mp3" (numbered when taken), and the upload is renamed onto the name right after, with
// nothing sent between; the older copy is then removed, or put back when the second rename fails. However
// the run ends, the older copy is at its own name or at that listed name, and the user is told which.
//
namespace ReplacingUpload {

// The names the device makes beside a name: hidden, ".quorvane-upload-" and 16 random hex digits.
std::string temporaryName();
bool isTemporaryName(std::string_view name);
// Where the older copy of a name goes while the upload takes its place: "memo (older copy).mp3", then
// "memo (older copy 2).mp3" and on.
std::string asideName(const std::string& name, int number);

// What a name holds, as the server just told.
enum class Holding { nothing, file, folder, other };
// Nothing for nothing or a file; else why an upload may not touch the name ("a folder named memo.mp3 is
// on the server").
std::optional<Error> refusalOfHolding(Holding holding, const std::string& name);

// What a road can do to names in the one folder of an upload. Each step calls its continuation once,
// when the server has answered: at once on the caller's thread for a road that waits (FTP), later on the
// main run loop for one that does not (WebDAV).
class FolderNames {
  public:
    enum class Rename {
        done,
        refused,    // the server answered no (a taken target among the reasons)
        notAllowed, // the account may not rename there (FTP 550/553, WebDAV 403)
        unsupported // the server has no rename at all (FTP 500/502/504, WebDAV 405/501)
    };
    virtual ~FolderNames() = default;
    // What is at the name now; an error when the server would not say.
    virtual void look(const std::string& name, std::function<void(Result<Holding>)> then) = 0;
    // Renames `from` to `to`, replacing a file at `to` only when `overwrite` is set (where the server
    // takes a say on it: WebDAV's Overwrite).
    virtual void rename(const std::string& from, const std::string& to, bool overwrite,
                        std::function<void(Rename)> then) = 0;
    // Two renames, neither replacing: the second only once the first is done, and nothing else sent
    // between them (one connection where the road has connections).
    virtual void renameTwo(const std::string& firstFrom, const std::string& firstTo,
                           const std::string& secondFrom, const std::string& secondTo,
                           std::function<void(Rename first, Rename second)> then) = 0;
    virtual void remove(const std::string& name, std::function<void(bool removed)> then) = 0;
};

// How an upload goes, from what the server told before it began.
enum class Way { throughTemporaryName, directly, refused };
Way wayFor(bool serverRenames, bool nameTaken);
// The refusal of Way::refused.
Error refusalOverTakenName(const std::string& name);

// Servers (by a road's key: address and user) that refused a rename onto a free name in this run: their
// uploads to free names go directly from then on.
void noteRenamesRefused(const std::string& server);
bool renamesRefused(const std::string& server);

// The end of a commit.
struct Ending {
    std::optional<Error> failure;
    // The server would not rename onto the name, found free, for want of rights or of a rename: the
    // upload is to be stored directly at the name; the temporary file is still there, for the road to
    // remove once it has (removeMade).
    bool storeDirectly = false;
};

// Puts the whole temporary file at the name (see above), then calls `then`. A failure leaves the name
// holding what it held before (or the older copy at its aside name, told) and the temporary file gone,
// or named to the user.
void commit(std::shared_ptr<FolderNames> names, std::string temporary, std::string name,
            std::function<void(Ending)> then);

// Removes a file the upload made (`what` says what it holds, "the whole upload of memo.mp3"); one that
// stays is named to the user. Then calls `then`, if any, with whether it went.
void removeMade(std::shared_ptr<FolderNames> names, std::string made, std::string what,
                std::function<void(bool removed)> then = {});

// Tells the user what an upload left on the server: on the console always, in an alert while the device
// runs on.
void tellUser(const std::string& text);

} // namespace ReplacingUpload
