/*
 * Exposes the fake Dropbox to the cloud-fakes program: construction starts the service, settings
 * pass straight through, and runCommand maps each typed knob to a service call by command name and
 * exact argument count, returning false for anything it does not match. One content server serves
 * as both the download and the upload server.
 */
#include "support/cloud/DropboxCloudFake.h"

#include <fstream>

DropboxCloudFake::DropboxCloudFake() {
    service_.start();
}

std::vector<std::pair<std::string, std::string>> DropboxCloudFake::settings() const {
    return service_.settings();
}

std::vector<std::string> DropboxCloudFake::commandHelp() const {
    return {
        "add-folder PATH              make a folder (\"/Sub\") and its parents",
        "add-file PATH TEXT           make a file holding TEXT",
        "list FOLDER                  print the folder's entries (\"\" is the root): kind, size, path",
        "save PATH FILE               write the file's bytes to the local FILE",
        "expire-tokens                every access token is answered 401 expired_access_token from now on",
        "authorization consent|denial how the authorization page answers"};
}

bool DropboxCloudFake::runCommand(const std::vector<std::string>& words, std::ostream& output) {
    const std::string command = words.empty() ? "" : words[0];
    // Counts the words after the command; the exact counts below make a knob with extra or missing
    // words return false.
    const auto arguments = words.size() - 1;
    if (command == "add-folder" && arguments == 1) {
        service_.addFolder(words[1]);
    } else if (command == "add-file" && arguments == 2) {
        service_.addFile(words[1], words[2]);
    } else if (command == "list" && arguments == 1) {
        // Each entry prints its kind, the length of its content and its display path.
        for (const auto& entry : service_.children(words[1]))
            output << (entry.isFolder ? "folder" : "file") << " " << entry.content.size() << " "
                   << entry.pathDisplay << "\n";
    } else if (command == "save" && arguments == 2) {
        const auto entry = service_.entry(words[1]);
        // An unknown path or a folder returns false; otherwise the bytes overwrite FILE, since the
        // default output mode truncates it.
        if (!entry || entry->isFolder) return false;
        std::ofstream(words[2], std::ios::binary) << entry->content;
    } else if (command == "expire-tokens" && arguments == 0) {
        service_.expireAccessTokens();
    } else if (command == "authorization" && arguments == 1 &&
               (words[1] == "consent" || words[1] == "denial")) {
        service_.setAuthorizationAnswer(words[1] == "consent" ? FakeDropbox::AuthorizationAnswer::consent
                                                              : FakeDropbox::AuthorizationAnswer::denial);
    } else {
        return false;
    }
    return true;
}

std::vector<LocalHTTPServer*> DropboxCloudFake::downloadServers() {
    // The same content server is returned for downloads and uploads, so the pacing and breaking
    // knobs act on one server for both.
    return {&service_.contentServer()};
}

std::vector<LocalHTTPServer*> DropboxCloudFake::uploadServers() {
    return {&service_.contentServer()};
}
