/*
 * Exposes the fake Box service to the cloud-fakes program: construction starts the service's
 * servers, settings pass straight through, and each typed knob command becomes a call on the
 * service or its item store. runCommand matches a command name together with its exact argument
 * count and returns false for anything else, including a bad number, a missing or non-file item
 * and a failed write.
 */
#include "support/cloud/BoxCloudFake.h"

#include <cstdlib>
#include <fstream>

namespace {

// Accepts only a whole non-negative number: strtod must consume every character, so "2.5" passes
// while "2s" and "-1" fail. The empty check matters because strtod on "" stops at once with end
// already at the terminator.
bool readNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && value >= 0;
}

// A created item prints only its id; a refused change prints the status and code the store gave
// instead.
void printChange(const FakeBoxChange& change, std::ostream& output) {
    if (change.item) {
        output << change.item->id << "\n";
    } else {
        output << "refused: " << change.status << " " << change.code << "\n";
    }
}

} // namespace

BoxCloudFake::BoxCloudFake() {
    // Starting here means settings() and every knob act on servers that already listen.
    service_.start();
}

std::vector<std::pair<std::string, std::string>> BoxCloudFake::settings() const {
    return service_.settings();
}

std::vector<std::string> BoxCloudFake::commandHelp() const {
    return {"add-folder PARENT NAME       make a folder; prints its id (the root is 0)",
            "add-file PARENT NAME TEXT    make a file holding TEXT; prints its id",
            "list FOLDER                  print the folder's items: id, type, size, name",
            "save-file ID PATH            write the file's bytes to PATH (kept uploads only)",
            "sign-in                      issue a token pair as a finished sign-in would; prints both",
            "expire-tokens                every access token is answered 401 from now on",
            "fail-next COUNT STATUS       the next COUNT API requests get STATUS",
            "answers ok|malformed-json|wrong-types    how JSON answers look from now on",
            "authorization consent|denial             how the sign-in page answers",
            "download-length announced|unannounced    whether downloads announce their length",
            "delay SECONDS                every answer waits that long"};
}

bool BoxCloudFake::runCommand(const std::vector<std::string>& words, std::ostream& output) {
    const std::string command = words.empty() ? "" : words[0];
    // Counts the words after the command name; each branch checks it exactly, so extra or missing
    // words fall through to false.
    const auto arguments = words.size() - 1;
    double number = 0;
    if (command == "add-folder" && arguments == 2) {
        printChange(service_.store().createItem(words[1], words[2], "folder"), output);
    } else if (command == "add-file" && arguments == 3) {
        printChange(service_.store().createItem(words[1], words[2], "file", words[3]), output);
    } else if (command == "list" && arguments == 1) {
        for (const auto& item : service_.store().children(words[1]))
            output << item.id << " " << item.type << " " << item.size << " " << item.name << "\n";
    } else if (command == "save-file" && arguments == 2) {
        const auto item = service_.store().item(words[1]);
        // Only a file item can be saved; a folder or an unknown id returns false.
        if (!item || item->type != "file") return false;
        std::ofstream file(words[2], std::ios::binary | std::ios::trunc);
        file << item->content;
        // A failed open or write surfaces as a failed flush, so the command reports false.
        if (!file.flush()) return false;
    } else if (command == "sign-in" && arguments == 0) {
        const auto pair = service_.store().issueTokens();
        output << "access " << pair.accessToken << "\nrefresh " << pair.refreshToken << "\n";
    } else if (command == "expire-tokens" && arguments == 0) {
        service_.store().expireAccessTokens();
    } else if (command == "fail-next" && arguments == 2 && readNumber(words[1], number)) {
        double status = 0;
        if (!readNumber(words[2], status)) return false;
        service_.answerNextAPIRequestsWith(static_cast<int>(number), static_cast<int>(status));
    } else if (command == "answers" && arguments == 1 &&
               (words[1] == "ok" || words[1] == "malformed-json" || words[1] == "wrong-types")) {
        // The check above leaves exactly three words, each mapped to its own fault.
        service_.setAnswerFault(words[1] == "ok"               ? FakeBoxService::AnswerFault::none
                                : words[1] == "malformed-json" ? FakeBoxService::AnswerFault::malformedJSON
                                                               : FakeBoxService::AnswerFault::wrongTypes);
    } else if (command == "authorization" && arguments == 1 &&
               (words[1] == "consent" || words[1] == "denial")) {
        service_.setAuthorizationAnswer(words[1] == "consent" ? FakeBoxService::AuthorizationAnswer::consent
                                                              : FakeBoxService::AuthorizationAnswer::denial);
    } else if (command == "download-length" && arguments == 1 &&
               (words[1] == "announced" || words[1] == "unannounced")) {
        service_.setDownloadLength(words[1] == "announced" ? FakeBoxService::DownloadLength::announced
                                                           : FakeBoxService::DownloadLength::unannounced);
    } else if (command == "delay" && arguments == 1 && readNumber(words[1], number)) {
        // SECONDS may be fractional; the service passes it to each of its servers.
        service_.setResponseDelay(number);
    } else {
        return false;
    }
    return true;
}

// Downloads and uploads each come from one dedicated server of the service, the servers the
// program's pacing and breaking knobs act on.
std::vector<LocalHTTPServer*> BoxCloudFake::downloadServers() {
    return {&service_.downloadServer()};
}

std::vector<LocalHTTPServer*> BoxCloudFake::uploadServers() {
    return {&service_.uploadServer()};
}
