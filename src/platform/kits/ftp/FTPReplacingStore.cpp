#include "platform/kits/ftp/FTPReplacingStore.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/EndingConnections.h"
#include "platform/kits/ftp/FTPRequest.h"

#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ReplacingUpload::FolderNames;

// The reply codes of commands sent after a login, in order; 0 for one that got no final reply.
struct CommandReplies {
    std::vector<std::string> commands; // without the "*" that lets the list go on past a refusal
    std::vector<int> codes;
    bool awaiting = false;
};

int recordReplies(CURL*, curl_infotype type, char* data, std::size_t size, void* replies) {
    auto& record = *static_cast<CommandReplies*>(replies);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        const std::size_t next = record.codes.size();
        record.awaiting = next < record.commands.size() && text.starts_with(record.commands[next]);
        if (record.awaiting) record.codes.push_back(0);
    } else if (type == CURLINFO_HEADER_IN && record.awaiting && text.size() >= 4 && text[3] == ' ') {
        record.codes.back() = std::atoi(std::string(text.substr(0, 3)).c_str());
        record.awaiting = false;
    }
    return 0;
}

// Work after the store is done also while the device ends, within its bound.
int abandonPastEndingBound(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto left = EndingWork::timeLeft();
    return left && left->count() == 0 ? 1 : 0;
}

struct Sent {
    std::vector<int> codes;       // each command's final reply code, in order, as far as they went
    std::optional<Error> failure; // the request's own (login, connection, a command without "*" refused)
};

// Sends the commands after a login of its own in the login folder. Tidying goes on while the device ends,
// within its bound; anything else is abandoned then.
Sent sendCommands(const FTPAddress& address, const FTPCredentials& credentials,
                  const std::vector<std::string>& commands, bool tidying = true) {
    auto request = makeFTPRequest(address.loginFolderURLText(), credentials);
    if (!request) return {{}, request.error()};
    CommandReplies replies;
    for (const auto& command : commands)
        replies.commands.push_back(command.starts_with('*') ? command.substr(1) : command);
    CURL* handle = (*request)->get();
    (*request)->setCommandsAfterLogin(commands);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &recordReplies);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    if (tidying) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abandonPastEndingBound);
        if (const auto left = EndingWork::timeLeft())
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left->count())));
    }
    const CURLcode outcome = curl_easy_perform(handle);
    Sent sent{std::move(replies.codes), std::nullopt};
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

    void rename(const std::string& from, const std::string& to, std::function<void(Rename)> then) override {
        const auto codes =
            sendCommands(address_, credentials_, {"RNFR " + folder_ + from, "RNTO " + folder_ + to}).codes;
        if (codes.size() == 2 && isPositive(codes[1])) return then(Rename::done);
        if (!codes.empty() && isUnknownCommand(codes.back())) return then(Rename::unsupported);
        then(Rename::refused);
    }
    void remove(const std::string& name, std::function<void(bool)> then) override {
        const auto codes = sendCommands(address_, credentials_, {"DELE " + folder_ + name}).codes;
        then(codes.size() == 1 && isPositive(codes[0]));
    }

  private:
    const FTPAddress address_;
    const FTPCredentials credentials_;
    const std::string folder_;
};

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
    const auto probe = sendCommands(address_, credentials_,
                                    {"*MDTM " + folderArgument_ + name_, "*SIZE " + folderArgument_ + name_,
                                     "*RNFR " + folderArgument_ + temporary_},
                                    false);
    if (probe.failure) return probe.failure;
    const auto& codes = probe.codes;
    if (codes.size() < 3) return Error{"the server did not answer before the upload"};
    // A name neither MDTM nor SIZE could be asked about is taken as taken.
    const bool nameFree = (codes[0] == 550 || isUnknownCommand(codes[0])) &&
                          (codes[1] == 550 || isUnknownCommand(codes[1])) &&
                          !(isUnknownCommand(codes[0]) && isUnknownCommand(codes[1]));
    nameWasFree_ = nameFree;
    way_ = ReplacingUpload::wayFor(!isUnknownCommand(codes[2]), !nameFree);
    if (way_ == ReplacingUpload::Way::refused) return ReplacingUpload::refusalOverTakenName(name_);
    if (way_ == ReplacingUpload::Way::throughTemporaryName) {
        std::string url = address_.urlText();
        url.erase(url.rfind('/') + 1);
        storeRequest.setURL(url + temporary_);
    } else {
        storeRequest.setURL(address_.urlText());
    }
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
    if (stored) {
        if (way_ != ReplacingUpload::Way::throughTemporaryName) return std::nullopt;
        // Every step of the FTP names waits for the server: the commit has ended when it returns.
        std::optional<Error> failure;
        ReplacingUpload::commit(std::make_shared<FTPFolderNames>(address_, credentials_, folderArgument_),
                                temporary_, name_,
                                [&failure](std::optional<Error> error) { failure = error; });
        return failure;
    }
    // A refused STOR made nothing; a name that was taken is never removed.
    if (!watch_->storeSent || watch_->storeRefused) return std::nullopt;
    if (way_ == ReplacingUpload::Way::throughTemporaryName) removeMade(temporary_);
    if (way_ == ReplacingUpload::Way::directly && nameWasFree_) removeMade(name_);
    return std::nullopt;
}

void FTPReplacingStore::removeMade(const std::string& name) {
    // The owner does not wait for the server; the ending waits within its bound.
    DispatchQueue::global().async([address = address_, credentials = credentials_, folder = folderArgument_,
                                   name, hold = std::make_shared<EndingWork::Hold>()] {
        FTPFolderNames(address, credentials, folder).remove(name, [&name](bool removed) {
            consoleLog(removed ? "FTP upload: removed " + name + ", which the given-up upload made"
                               : "FTP upload: the given-up file " + name + " stays on the server");
        });
    });
}
