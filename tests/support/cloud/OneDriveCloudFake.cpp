#include "support/cloud/OneDriveCloudFake.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace {

// The id of the entry at a slash-separated path below the root ("" is the root).
std::optional<std::string> entryAtPath(const FakeMicrosoftGraph& graph, const std::string& path) {
    std::string id = "root";
    std::istringstream names(path);
    std::string name;
    while (std::getline(names, name, '/')) {
        if (name.empty()) continue;
        const auto child = graph.childNamed(id, name);
        if (!child) return std::nullopt;
        id = child->id;
    }
    return id;
}

} // namespace

OneDriveCloudFake::OneDriveCloudFake() {
    graph_.start();
}

std::vector<std::pair<std::string, std::string>> OneDriveCloudFake::settings() const {
    return graph_.settings();
}

std::vector<std::string> OneDriveCloudFake::commandHelp() const {
    return {"add-folder PARENT NAME       make a folder; prints its id (the root is \"root\")",
            "add-file PARENT NAME TEXT    make a file holding TEXT; prints its id",
            "list PATH                    print the folder's entries: id, type, size, name",
            "save PATH FILE               write the bytes of the file at PATH into the local FILE",
            "expire-tokens                every access token is answered 401 from now on",
            "authorization consent|denial how the sign-in page answers"};
}

bool OneDriveCloudFake::runCommand(const std::vector<std::string>& words, std::ostream& output) {
    const std::string command = words.empty() ? "" : words[0];
    const auto arguments = words.size() - 1;
    if (command == "add-folder" && arguments == 2) {
        output << graph_.addFolder(words[1], words[2]) << "\n";
    } else if (command == "add-file" && arguments == 3) {
        output << graph_.addFile(words[1], words[2], words[3]) << "\n";
    } else if (command == "list" && arguments == 1) {
        const auto folder = entryAtPath(graph_, words[1]);
        if (!folder) return false;
        for (const auto& entry : graph_.children(*folder))
            output << entry.id << " " << (entry.isFolder ? "folder" : "file") << " " << entry.content.size()
                   << " " << entry.name << "\n";
    } else if (command == "save" && arguments == 2) {
        const auto id = entryAtPath(graph_, words[1]);
        const auto entry = id ? graph_.entry(*id) : std::nullopt;
        if (!entry || entry->isFolder) return false;
        std::ofstream file(words[2], std::ios::binary | std::ios::trunc);
        file << entry->content;
        if (!file.flush()) return false;
    } else if (command == "expire-tokens" && arguments == 0) {
        graph_.expireAccessTokens();
    } else if (command == "authorization" && arguments == 1 &&
               (words[1] == "consent" || words[1] == "denial")) {
        graph_.setAuthorizationAnswer(words[1] == "consent"
                                          ? FakeMicrosoftGraph::AuthorizationAnswer::consent
                                          : FakeMicrosoftGraph::AuthorizationAnswer::denial);
    } else {
        return false;
    }
    return true;
}

std::vector<LocalHTTPServer*> OneDriveCloudFake::downloadServers() {
    return {&graph_.downloadServer()};
}

std::vector<LocalHTTPServer*> OneDriveCloudFake::uploadServers() {
    return {&graph_.graphServer()};
}
