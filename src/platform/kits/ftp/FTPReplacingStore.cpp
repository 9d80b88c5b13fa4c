#include "platform/kits/ftp/FTPReplacingStore.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/EndingConnections.h"
#include "platform/kits/ftp/FTPRequest.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ReplacingUpload::FolderNames;
using ReplacingUpload::Holding;

// The replies to commands sent after a login, in order; code 0 for one that got no final reply.
struct CommandReplies {
    std::vector<std::string> commands; // without the "*" that lets the list go on past a refusal
    std::vector<int> codes;
    std::vector<std::string> texts; // every line of each reply
    bool awaiting = false;
};

int recordReplies(CURL*, curl_infotype type, char* data, std::size_t size, void* replies) {
    auto& record = *static_cast<CommandReplies*>(replies);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        const std::size_t next = record.codes.size();
        record.awaiting = next < record.commands.size() && text.starts_with(record.commands[next]);
        if (record.awaiting) {
            record.codes.push_back(0);
            record.texts.emplace_back();
        }
    } else if (type == CURLINFO_HEADER_IN && record.awaiting) {
        record.texts.back() += text;
        if (text.size() >= 4 && text[3] == ' ' && std::isdigit(static_cast<unsigned char>(text[0]))) {
            record.codes.back() = std::atoi(std::string(text.substr(0, 3)).c_str());
            record.awaiting = false;
        }
    }
    return 0;
}

// Work after the store is done also while the device ends, within its bound.
int abandonPastEndingBound(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto left = EndingWork::timeLeft();
    return left && left->count() == 0 ? 1 : 0;
}

void boundByEnding(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abandonPastEndingBound);
    if (const auto left = EndingWork::timeLeft())
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left->count())));
}

struct Sent {
    std::vector<int> codes;         // each command's final reply code, in order, as far as they went
    std::vector<std::string> texts; // each command's reply lines
    std::optional<Error> failure;   // the request's own (login, connection, a command without "*" refused)
};

// Sends the commands after a login of its own in the login folder, on one connection. Tidying goes on
// while the device ends, within its bound; anything else is abandoned then.
Sent sendCommands(const FTPAddress& address, const FTPCredentials& credentials,
                  const std::vector<std::string>& commands, bool tidying = true) {
    auto request = makeFTPRequest(address.loginFolderURLText(), credentials);
    if (!request) return {{}, {}, request.error()};
    CommandReplies replies;
    for (const auto& command : commands)
        replies.commands.push_back(command.starts_with('*') ? command.substr(1) : command);
    CURL* handle = (*request)->get();
    (*request)->setCommandsAfterLogin(commands);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &recordReplies);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    if (tidying) boundByEnding(handle);
    const CURLcode outcome = curl_easy_perform(handle);
    Sent sent{std::move(replies.codes), std::move(replies.texts), std::nullopt};
    if (outcome != CURLE_OK) sent.failure = (*request)->errorFor(outcome);
    return sent;
}

bool isPositive(int code) {
    return code >= 200 && code < 400;
}

// "Not understood" or "not implemented": the server has no such command.
bool isUnknownCommand(int code) {
    return code == 500 || code == 502 || code == 504;
}

FolderNames::Rename renameOf(int refusalCode) {
    if (isUnknownCommand(refusalCode)) return FolderNames::Rename::unsupported;
    if (refusalCode == 550 || refusalCode == 553) return FolderNames::Rename::notAllowed;
    return FolderNames::Rename::refused;
}

// The facts of an MLST answer (RFC 3659) that matter here, when it gave them.
struct Facts {
    std::optional<Holding> holding;  // from "type": "file", "dir", "cdir", "pdir" or the server's own
    std::optional<std::string> perm; // what the user may do to it ("f": rename)
};

Facts factsOf(const std::string& reply) {
    std::string lower;
    for (const char character : reply)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    Facts facts;
    // The facts stand on the line that begins with a blank, before the blank that precedes the path.
    for (std::size_t line = 0; line < lower.size();) {
        const std::size_t end = std::min(lower.find('\n', line), lower.size());
        if (lower[line] == ' ') {
            const std::string list = lower.substr(line + 1, lower.find(' ', line + 1) - line - 1);
            for (std::size_t fact = 0; fact < list.size();) {
                const std::size_t next = std::min(list.find(';', fact), list.size());
                const std::string_view one = std::string_view(list).substr(fact, next - fact);
                if (one.starts_with("type=")) {
                    const auto type = one.substr(5);
                    facts.holding = type == "file"                                      ? Holding::file
                                    : type == "dir" || type == "cdir" || type == "pdir" ? Holding::folder
                                                                                        : Holding::other;
                } else if (one.starts_with("perm=")) {
                    facts.perm = std::string(one.substr(5));
                }
                fact = next + 1;
            }
        }
        line = end + 1;
    }
    return facts;
}

// What is at the path: MLST; where the server has none (or it names no type), CWD (a folder), then MDTM
// and SIZE (a file); "no such" from each, nothing.
Result<Holding> lookAt(const FTPAddress& address, const FTPCredentials& credentials, const std::string& path,
                       bool tidying, const Sent* asked = nullptr) {
    const Sent mlst = asked ? *asked : sendCommands(address, credentials, {"*MLST " + path}, tidying);
    if (mlst.codes.empty()) return mlst.failure.value_or(Error{"the server did not say what is at " + path});
    if (mlst.codes[0] == 250)
        if (const auto holding = factsOf(mlst.texts[0]).holding) return *holding;
    if (mlst.codes[0] == 550) return Holding::nothing;
    // The CWD goes last: later commands' paths are relative to the login folder.
    const Sent other =
        sendCommands(address, credentials, {"*MDTM " + path, "*SIZE " + path, "*CWD " + path}, tidying);
    const auto& codes = other.codes;
    if (codes.size() < 3) return other.failure.value_or(Error{"the server did not say what is at " + path});
    if (codes[2] == 250) return Holding::folder;
    if (codes[0] == 213 || codes[1] == 213) return Holding::file;
    if (codes[2] == 550 && (codes[0] == 550 || isUnknownCommand(codes[0])) &&
        (codes[1] == 550 || isUnknownCommand(codes[1])))
        return Holding::nothing;
    return Error{"the server did not say what is at " + path};
}

curl_socket_t openBreakableSocket(void*, curlsocktype, curl_sockaddr* address) {
    const int made = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (made < 0) return CURL_SOCKET_BAD;
    EndingConnections::note(made);
    return made;
}

int closeBreakableSocket(void*, curl_socket_t socket) {
    EndingConnections::forget(socket);
    return ::close(socket);
}

class FTPFolderNames final : public FolderNames {
  public:
    FTPFolderNames(const FTPAddress& address, const FTPCredentials& credentials, std::string folder)
        : address_(address), credentials_(credentials), folder_(std::move(folder)) {}

    void look(const std::string& name, std::function<void(Result<Holding>)> then) override {
        then(lookAt(address_, credentials_, folder_ + name, true));
    }
    // A rename onto a taken name is the server's to refuse or do; RNTO has no say on it.
    void rename(const std::string& from, const std::string& to, bool,
                std::function<void(Rename)> then) override {
        const auto codes =
            sendCommands(address_, credentials_, {"RNFR " + folder_ + from, "RNTO " + folder_ + to}).codes;
        then(outcomeOf(codes, 0));
    }
    void renameTwo(const std::string& firstFrom, const std::string& firstTo, const std::string& secondFrom,
                   const std::string& secondTo, std::function<void(Rename, Rename)> then) override {
        // One connection; a refusal ends the list there.
        const auto codes = sendCommands(address_, credentials_,
                                        {"RNFR " + folder_ + firstFrom, "RNTO " + folder_ + firstTo,
                                         "RNFR " + folder_ + secondFrom, "RNTO " + folder_ + secondTo})
                               .codes;
        const Rename first = outcomeOf(codes, 0);
        then(first, first == Rename::done ? outcomeOf(codes, 2) : Rename::refused);
    }
    void remove(const std::string& name, std::function<void(bool)> then) override {
        const auto codes = sendCommands(address_, credentials_, {"DELE " + folder_ + name}).codes;
        then(codes.size() == 1 && isPositive(codes[0]));
    }

  private:
    // The rename whose RNFR is the command at `from` in the codes.
    static Rename outcomeOf(const std::vector<int>& codes, std::size_t from) {
        if (codes.size() >= from + 2 && isPositive(codes[from]) && isPositive(codes[from + 1]))
            return Rename::done;
        const std::size_t last = std::min(codes.size(), from + 2);
        return last > from ? renameOf(codes[last - 1]) : Rename::refused;
    }

    const FTPAddress address_;
    const FTPCredentials credentials_;
    const std::string folder_;
};

std::size_t writeToCopy(char* bytes, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(bytes, size, count, static_cast<std::FILE*>(file));
}

std::size_t readFromCopy(char* into, std::size_t size, std::size_t count, void* file) {
    const std::size_t read = std::fread(into, size, count, static_cast<std::FILE*>(file));
    return std::ferror(static_cast<std::FILE*>(file)) ? CURL_READFUNC_ABORT : read;
}

} // namespace

// What the store request said on its control connection (its worker thread writes, the settle reads).
struct FTPReplacingStore::Watch {
    bool awaitingStoreReply = false;
    std::atomic<bool> storeSent{false};
    std::atomic<bool> storeRefused{false};
};

FTPReplacingStore::FTPReplacingStore(FTPAddress fileAddress, FTPCredentials credentials)
    : address_(std::move(fileAddress)), credentials_(std::move(credentials)),
      watch_(std::make_unique<Watch>()) {
    const auto target = address_.commandArgument();
    const std::string argument = target ? *target : "";
    const auto slash = argument.rfind('/');
    folderArgument_ = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
    name_ = slash == std::string::npos ? argument : argument.substr(slash + 1);
    temporary_ = ReplacingUpload::temporaryName();
}

FTPReplacingStore::~FTPReplacingStore() = default;

std::optional<Error> FTPReplacingStore::prepare(CurlEasy& storeRequest) {
    if (name_.empty()) return Error{"an FTP upload needs the name of a file"};
    hold_ = std::make_unique<EndingWork::Hold>();
    // What is at the name, and whether the account may rename there, before anything is made: the "perm"
    // fact of the file at the name, or of its folder when the name is free ("f": may be renamed); where
    // the server gives none, an RNFR of the same (the connection then ends with no RNTO, so nothing is
    // renamed; a refusal says no, as the login folder's always does). An RNFR not understood says no.
    const std::string path = folderArgument_ + name_;
    const std::string folder =
        folderArgument_.empty() ? "." : folderArgument_.substr(0, folderArgument_.size() - 1);
    const auto asked =
        sendCommands(address_, credentials_,
                     {"*MLST " + path, "*MLST " + folder, "*RNFR " + path, "*RNFR " + folder}, false);
    if (asked.failure && asked.codes.size() < 4) return asked.failure;
    const auto holding = lookAt(address_, credentials_, path, false, &asked);
    if (!holding) return holding.error();
    if (auto refusal = ReplacingUpload::refusalOfHolding(*holding, name_)) return refusal;
    const bool taken = *holding == Holding::file;
    nameWasFree_ = !taken;
    const std::size_t probed = taken ? 0 : 1;
    const auto perm = asked.codes.size() == 4 && asked.codes[probed] == 250
                          ? factsOf(asked.texts[probed]).perm
                          : std::nullopt;
    const int rnfr = asked.codes.size() == 4 ? asked.codes[probed + 2] : 0;
    const bool mayRename =
        (perm ? perm->find('f') != std::string::npos : rnfr == 350) && !isUnknownCommand(rnfr);
    // A server that refused a rename onto a free name in this run takes free names directly.
    const bool renames = mayRename && !(nameWasFree_ && ReplacingUpload::renamesRefused(serverKey()));
    way_ = ReplacingUpload::wayFor(renames, taken);
    if (way_ == ReplacingUpload::Way::refused) return ReplacingUpload::refusalOverTakenName(name_);
    storeRequest.setURL(way_ == ReplacingUpload::Way::throughTemporaryName ? urlOf(temporary_)
                                                                           : address_.urlText());
    CURL* handle = storeRequest.get();
    // The store is given up once the process is asked to end, also while libcurl waits for its last
    // reply, which no progress callback cuts short: the ending breaks its connections.
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openBreakableSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &closeBreakableSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &FTPReplacingStore::watchStore);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, watch_.get());
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    return std::nullopt;
}

std::string FTPReplacingStore::serverKey() const {
    return address_.origin() + " " + credentials_.userName;
}

std::string FTPReplacingStore::urlOf(const std::string& name) const {
    std::string url = address_.urlText();
    url.erase(url.rfind('/') + 1);
    return url + name;
}

int FTPReplacingStore::watchStore(CURL*, curl_infotype type, char* data, std::size_t size, void* watch) {
    auto& store = *static_cast<Watch*>(watch);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        store.awaitingStoreReply = text.starts_with("STOR ");
        if (store.awaitingStoreReply) store.storeSent = true;
    } else if (type == CURLINFO_HEADER_IN && store.awaitingStoreReply && text.size() >= 4 && text[3] == ' ') {
        store.awaitingStoreReply = false;
        store.storeRefused = text.starts_with("4") || text.starts_with("5");
    }
    return 0;
}

std::optional<Error> FTPReplacingStore::settle(bool stored) {
    const auto held = std::move(hold_);
    const auto names = std::make_shared<FTPFolderNames>(address_, credentials_, folderArgument_);
    if (stored) {
        if (way_ != ReplacingUpload::Way::throughTemporaryName) return std::nullopt;
        // Every step of the FTP names waits for the server: the commit has ended when it returns.
        ReplacingUpload::Ending ending;
        ReplacingUpload::commit(names, temporary_, name_,
                                [&ending](ReplacingUpload::Ending end) { ending = std::move(end); });
        if (!ending.storeDirectly) return ending.failure;
        // The name was free and the server would not rename onto it: the bytes go there directly, from
        // the temporary file, which then goes; so do this server's later uploads to free names.
        ReplacingUpload::noteRenamesRefused(serverKey());
        auto failure = storeCopyAtName();
        if (failure && watch_->storeSent) {
            ReplacingUpload::removeMade(names, name_, "part of the upload of " + name_);
        }
        ReplacingUpload::removeMade(names, temporary_, "the whole upload of " + name_);
        return failure;
    }
    // A refused STOR made nothing; a name that was taken is never removed.
    if (!watch_->storeSent || watch_->storeRefused) return std::nullopt;
    if (way_ == ReplacingUpload::Way::throughTemporaryName)
        removeMadeLater(temporary_, "part of the upload of " + name_);
    if (way_ == ReplacingUpload::Way::directly && nameWasFree_)
        removeMadeLater(name_, "part of the upload of " + name_);
    return std::nullopt;
}

std::optional<Error> FTPReplacingStore::storeCopyAtName() {
    watch_->storeSent = false;
    watch_->storeRefused = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> copy(std::tmpfile(), &std::fclose);
    if (!copy) return Error{"no room for a copy of the upload on this device"};
    auto fetch = makeFTPRequest(urlOf(temporary_), credentials_);
    if (!fetch) return fetch.error();
    CURL* fetching = (*fetch)->get();
    curl_easy_setopt(fetching, CURLOPT_WRITEFUNCTION, &writeToCopy);
    curl_easy_setopt(fetching, CURLOPT_WRITEDATA, copy.get());
    boundByEnding(fetching);
    if (const CURLcode outcome = curl_easy_perform(fetching); outcome != CURLE_OK)
        return (*fetch)->errorFor(outcome);
    if (std::fflush(copy.get()) != 0) return Error{"no room for a copy of the upload on this device"};
    const long size = std::ftell(copy.get());
    std::rewind(copy.get());
    auto store = makeFTPRequest(address_.urlText(), credentials_);
    if (!store) return store.error();
    CURL* storing = (*store)->get();
    curl_easy_setopt(storing, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(storing, CURLOPT_READFUNCTION, &readFromCopy);
    curl_easy_setopt(storing, CURLOPT_READDATA, copy.get());
    curl_easy_setopt(storing, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(storing, CURLOPT_DEBUGFUNCTION, &FTPReplacingStore::watchStore);
    curl_easy_setopt(storing, CURLOPT_DEBUGDATA, watch_.get());
    curl_easy_setopt(storing, CURLOPT_VERBOSE, 1L);
    boundByEnding(storing);
    if (const CURLcode outcome = curl_easy_perform(storing); outcome != CURLE_OK) {
        if (watch_->storeRefused) watch_->storeSent = false;
        return (*store)->errorFor(outcome);
    }
    return std::nullopt;
}

void FTPReplacingStore::removeMadeLater(const std::string& name, const std::string& what) {
    // The owner does not wait for the server; the ending waits within its bound.
    DispatchQueue::global().async(
        [names = std::make_shared<FTPFolderNames>(address_, credentials_, folderArgument_), name, what,
         hold = std::make_shared<EndingWork::Hold>()] {
            ReplacingUpload::removeMade(names, name, what, [name](bool removed) {
                if (removed) consoleLog("FTP upload: removed " + name + ", which the given-up upload made");
            });
        });
}
