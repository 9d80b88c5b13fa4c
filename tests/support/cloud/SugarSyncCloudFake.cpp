/*
 * Adapts a SugarSyncFakeService to the CloudFake interface. The constructor makes a fresh
 * temporary folder for uploaded bytes, passes it to the service and starts the service. The
 * destructor stops the server before deleting that folder. Text commands find their target by
 * walking slash-separated paths down from the Magic Briefcase, using the service's children
 * listing. They then call the service's direct add, read and token methods. Downloads and uploads
 * both go through the service's one server.
 */
#include "support/cloud/SugarSyncCloudFake.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// mkdtemp replaces the trailing XXXXXX in place and creates a directory with that unique name, so
// the edited pattern string is itself the result. A null return means no folder was made, and the
// throw makes the constructor fail.
std::string makeDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sugarsync-fake-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the SugarSync fake");
    return pattern;
}

} // namespace

// dataFolder_ is declared before service_, so it is initialized first and the service receives the
// finished path.
SugarSyncCloudFake::SugarSyncCloudFake() : dataFolder_(makeDataFolder()), service_(dataFolder_) {
    service_.start();
}

// The server stops before the folder is removed, so no handler is still writing data files while
// they are deleted. Removal errors are collected in the error_code rather than thrown out of the
// destructor.
SugarSyncCloudFake::~SugarSyncCloudFake() {
    service_.server().stop();
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder_, ignored);
}

std::vector<std::pair<std::string, std::string>> SugarSyncCloudFake::settings() const {
    return {{"SUGARSYNC_API_BASE_URL", service_.baseURL()}};
}

std::vector<std::string> SugarSyncCloudFake::commandHelp() const {
    return {"add-folder PATH NAME         make a folder in the folder at PATH (\"/\" is the Magic Briefcase)",
            "add-file PATH NAME TEXT      make a file holding TEXT in the folder at PATH",
            "list PATH                    print the folder's entries: type, size, name",
            "save PATH FILE               write the bytes of the file at PATH into the local FILE",
            "expire-tokens                every access token issued so far is answered 401 from now on"};
}

// Starts at the Magic Briefcase and, for each non-empty name between slashes, moves to the
// matching child of the current folder. If several children share a name, the last one listed (the
// highest id) wins. Example: "/a//b" looks up a and then b, while "" or "/" gives the Magic
// Briefcase itself. The walk fails on a missing name, or when a file would have to be passed
// through.
std::optional<SugarSyncFakeService::Entry> SugarSyncCloudFake::entryAtPath(const std::string& path) const {
    SugarSyncFakeService::Entry found{service_.magicBriefcaseURL(), true, "Magic Briefcase"};
    std::istringstream names(path);
    std::string name;
    while (std::getline(names, name, '/')) {
        if (name.empty()) continue;
        if (!found.isFolder) return std::nullopt;
        std::optional<SugarSyncFakeService::Entry> child;
        for (const auto& entry : service_.children(found.url))
            if (entry.name == name) child = entry;
        if (!child) return std::nullopt;
        found = *child;
    }
    return found;
}

bool SugarSyncCloudFake::runCommand(const std::vector<std::string>& words, std::ostream& output) {
    const std::string command = words.empty() ? "" : words[0];
    const auto arguments = words.size() - 1;
    // Argument counts leave out the command word, so add-file needs four words in all: the
    // command, PATH, NAME and TEXT.
    if ((command == "add-folder" && arguments == 2) || (command == "add-file" && arguments == 3)) {
        const auto parent = entryAtPath(words[1]);
        if (!parent || !parent->isFolder) return false;
        // Prints the new item's URL so a script can capture it. Files added this way are always
        // stored as text/plain.
        output << (command == "add-folder" ? service_.addFolder(parent->url, words[2])
                                           : service_.addFile(parent->url, words[2], "text/plain", words[3]))
               << "\n";
    } else if (command == "list" && arguments == 1) {
        const auto folder = entryAtPath(words[1]);
        if (!folder || !folder->isFolder) return false;
        for (const auto& entry : service_.children(folder->url))
            output << (entry.isFolder ? "folder" : "file") << " "
                   << (entry.isFolder ? 0 : service_.storedBytes(entry.url).value_or("").size()) << " "
                   << entry.name << "\n";
    } else if (command == "save" && arguments == 2) {
        const auto file = entryAtPath(words[1]);
        // A missing path, a folder, or a file with no stored bytes each fail the command before
        // any local file is created.
        const auto bytes = file && !file->isFolder ? service_.storedBytes(file->url) : std::nullopt;
        if (!bytes) return false;
        std::ofstream saved(words[2], std::ios::binary | std::ios::trunc);
        saved << *bytes;
        // A local file that cannot be opened or written shows up as a failed flush, and the
        // command reports failure.
        if (!saved.flush()) return false;
    } else if (command == "expire-tokens" && arguments == 0) {
        // Only tokens issued so far are affected. Tokens obtained afterwards still work for their
        // full hour.
        service_.expireIssuedAccessTokens();
    } else {
        // Unknown commands and wrong argument counts return false without printing anything.
        return false;
    }
    return true;
}

// Downloads and uploads share the service's single server, so this list and the upload list name
// the same object.
std::vector<LocalHTTPServer*> SugarSyncCloudFake::downloadServers() {
    return {&service_.server()};
}

std::vector<LocalHTTPServer*> SugarSyncCloudFake::uploadServers() {
    return {&service_.server()};
}
