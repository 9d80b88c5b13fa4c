#pragma once

#include "platform/foundation/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The file at a name on a server is the whole upload or what was there before, on every road that writes
// a file to a name by its path (FTP STOR, WebDAV PUT). The upload goes under a temporary name beside the
// name and is renamed onto it once the server has confirmed it whole; a given-up upload's temporary file is
// removed. Where the server refuses a rename onto a name that is taken, the file there is renamed aside
// first and removed only once the new one is in place (and put back when that fails). A server that
// cannot rename at all takes an upload to a free name directly (what a given-up one made is then removed
// by the road, which knows the name was free), and one over a taken name is refused.
//
namespace ReplacingUpload {

// The names the device makes beside a name: hidden, ".quorvane-upload-" and 16 random hex digits.
std::string temporaryName();
bool isTemporaryName(std::string_view name);

// What a road can do to names in the one folder of an upload. Each step calls its continuation once,
// when the server has answered: at once on the caller's thread for a road that waits (FTP), later on the
// main run loop for one that does not (WebDAV).
class FolderNames {
  public:
    enum class Rename {
        done,
        refused,    // the server answered no (a taken target among the reasons)
        unsupported // the server has no rename at all
    };
    virtual ~FolderNames() = default;
    // Renames `from` to `to`; whether a taken `to` is replaced is the server's.
    virtual void rename(const std::string& from, const std::string& to, std::function<void(Rename)> then) = 0;
    virtual void remove(const std::string& name, std::function<void(bool removed)> then) = 0;
};

// How an upload goes, from what the server told before it began.
enum class Way { throughTemporaryName, directly, refused };
Way wayFor(bool serverRenames, bool nameTaken);
// The refusal of Way::refused.
Error refusalOverTakenName(const std::string& name);

// Puts the whole temporary file at the name (see above), then calls `then` with nothing, or with the
// failure, the name then holding what it held before and the temporary file gone (when the server lets
// it go).
void commit(std::shared_ptr<FolderNames> names, std::string temporary, std::string name,
            std::function<void(std::optional<Error>)> then);

} // namespace ReplacingUpload
