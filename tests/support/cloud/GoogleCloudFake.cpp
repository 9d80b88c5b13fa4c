#include "support/cloud/GoogleCloudFake.h"

#include <cstdlib>
#include <fstream>

GoogleCloudFake::GoogleCloudFake() {
    service_.start();
}

std::vector<std::pair<std::string, std::string>> GoogleCloudFake::settings() const {
    return service_.settings();
}

std::vector<std::string> GoogleCloudFake::commandHelp() const {
    return {"add-folder PARENT NAME       make a folder; prints its id (the root is root)",
            "add-file PARENT NAME TEXT    make a file holding TEXT; prints its id",
            "list FOLDER                  print the folder's items: id, type, size, name",
            "save FOLDER NAME PATH        write the content of the folder's first file of that name to PATH",
            "expire-tokens                every access token is answered 401 from now on",
            "tokens                       print every token given so far, one a line",
            "fail-uploads COUNT STATUS    the next COUNT uploads get STATUS",
            "authorization consent|denial how the sign-in page answers"};
}

bool GoogleCloudFake::runCommand(const std::vector<std::string>& words, std::ostream& output) {
    const std::string command = words.empty() ? "" : words[0];
    const auto arguments = words.size() - 1;
    if (command == "add-folder" && arguments == 2) {
        output << service_.addFolder(words[1], words[2]) << "\n";
    } else if (command == "add-file" && arguments == 3) {
        output << service_.addFile(words[1], words[2], words[3]) << "\n";
    } else if (command == "list" && arguments == 1) {
        for (const auto& entry : service_.children(words[1]))
            output << entry.id << " "
                   << (entry.mimeType == FakeGoogleDrive::folderMimeType ? "folder" : "file") << " "
                   << entry.content.size() << " " << entry.name << "\n";
    } else if (command == "save" && arguments == 3) {
        const auto found = service_.childrenNamed(words[1], words[2]);
        if (found.empty()) return false;
        std::ofstream(words[3], std::ios::binary) << found.front().content;
    } else if (command == "tokens" && arguments == 0) {
        for (const auto& token : service_.tokensGiven())
            output << token << "\n";
    } else if (command == "expire-tokens" && arguments == 0) {
        service_.expireAccessTokens();
    } else if (command == "fail-uploads" && arguments == 2) {
        service_.failNextUploads(std::atoi(words[1].c_str()), std::atoi(words[2].c_str()), "Upload refused");
    } else if (command == "authorization" && arguments == 1 &&
               (words[1] == "consent" || words[1] == "denial")) {
        service_.setAuthorizationAnswer(words[1] == "consent" ? FakeGoogleDrive::AuthorizationAnswer::consent
                                                              : FakeGoogleDrive::AuthorizationAnswer::denial);
    } else {
        return false;
    }
    return true;
}

std::vector<LocalHTTPServer*> GoogleCloudFake::downloadServers() {
    return {&service_.driveServer()};
}

std::vector<LocalHTTPServer*> GoogleCloudFake::uploadServers() {
    return {&service_.driveServer()};
}
