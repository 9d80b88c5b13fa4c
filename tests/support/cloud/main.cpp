// cloud-fakes: runs fakes of the hosted cloud services on 127.0.0.1 (ports the system picks) so that the
// quorvane device can be driven through a cloud road without the internet. Prints the service
// configuration that points the application at them as QUORVANE_<KEY>=VALUE lines, then "ready", then
// takes knob commands on standard input ("box expire-tokens"), answering each with "ok" or "error: ...".
// Ends at "quit" or at the end of its input.

#include "support/cloud/CloudFakeCatalogue.h"
#include "support/http/LocalHTTPServer.h"

#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

void printUsage(std::ostream& output) {
    output << "Usage: cloud-fakes --SERVICE [--SERVICE ...]\nServices:\n";
    for (const auto& entry : cloudFakeCatalogue())
        output << "  --" << entry.name << "  " << entry.description << "\n";
    output
        << "Then type commands: SERVICE COMMAND [ARGUMENTS] (\"double quotes\" keep blanks), help, quit.\n";
}

// Words split at blanks; "double quotes" keep blanks inside a word.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char character : line) {
        if (character == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (character == ' ' || character == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(character);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

constexpr const char* slowDownloadsHelp = "slow-downloads BYTES SECONDS download bodies come BYTES at a "
                                          "time, a pause of SECONDS after each (0 0: at once)";

// "slow-downloads BYTES SECONDS", which every service takes: a download is still coming when a test ends it.
bool paceDownloads(CloudFake& fake, const std::vector<std::string>& words) {
    if (words.size() != 4 || words[1] != "slow-downloads") return false;
    try {
        const unsigned long bytes = std::stoul(words[2]);
        const double seconds = std::stod(words[3]);
        if (!(seconds >= 0 && seconds <= 10)) return false;
        for (LocalHTTPServer* server : fake.downloadServers())
            server->setResponsePace(bytes, seconds);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

constexpr const char* slowUploadsHelp =
    "slow-uploads SECONDS         a pause of SECONDS after each 4 KB of an upload's body (0: at once)";
constexpr const char* breakUploadsHelp =
    "break-uploads reset|answer STATUS|off BYTES  once BYTES of an upload's body have come, the connection "
    "is reset, or STATUS is answered and the rest left unread (off: bodies are read whole)";

// "slow-uploads SECONDS" and "break-uploads ...", which every service takes: an upload is still going when
// a test ends it, or the service breaks it off. Nothing of a body that did not arrive whole is kept.
bool changeUploads(CloudFake& fake, const std::vector<std::string>& words) {
    if (words.size() < 2) return false;
    try {
        if (words[1] == "slow-uploads" && words.size() == 3) {
            const double seconds = std::stod(words[2]);
            if (!(seconds >= 0 && seconds <= 10)) return false;
            for (LocalHTTPServer* server : fake.uploadServers())
                server->setRequestBodyPause(seconds);
            return true;
        }
        if (words[1] != "break-uploads") return false;
        std::optional<RequestBodyBreak> bodyBreak;
        if (words.size() == 4 && words[2] == "reset") {
            bodyBreak.emplace();
            bodyBreak->manner = RequestBodyBreak::Manner::reset;
            bodyBreak->afterBytes = std::stoul(words[3]);
        } else if (words.size() == 5 && words[2] == "answer") {
            bodyBreak.emplace();
            bodyBreak->manner = RequestBodyBreak::Manner::answer;
            bodyBreak->status = std::stoi(words[3]);
            if (bodyBreak->status < 100 || bodyBreak->status > 599) return false;
            bodyBreak->contentType = "text/plain";
            bodyBreak->afterBytes = std::stoul(words[4]);
        } else if (words.size() != 3 || words[2] != "off") {
            return false;
        }
        for (LocalHTTPServer* server : fake.uploadServers())
            server->breakOffRequestBodies(bodyBreak);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::unique_ptr<CloudFake>> running;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            return 0;
        }
        const CloudFakeEntry* chosen = nullptr;
        for (const auto& entry : cloudFakeCatalogue())
            if (argument == "--" + entry.name) chosen = &entry;
        if (!chosen) {
            std::cerr << "cloud-fakes: unknown option " << argument << "\n";
            printUsage(std::cerr);
            return 2;
        }
        if (!running.count(chosen->name)) running[chosen->name] = chosen->start();
    }
    if (running.empty()) {
        printUsage(std::cerr);
        return 2;
    }
    for (const auto& [name, fake] : running)
        for (const auto& [key, value] : fake->settings())
            std::cout << "QUORVANE_" << key << "=" << value << "\n";
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        const auto words = wordsOf(line);
        if (words.empty() || words[0].front() == '#') continue;
        if (words[0] == "quit") break;
        if (words[0] == "help") {
            for (const auto& [name, fake] : running) {
                for (const auto& help : fake->commandHelp())
                    std::cout << name << " " << help << "\n";
                for (const char* help : {slowDownloadsHelp, slowUploadsHelp, breakUploadsHelp})
                    std::cout << name << " " << help << "\n";
            }
            std::cout << "ok" << std::endl;
            continue;
        }
        const auto fake = running.find(words[0]);
        std::ostringstream answer;
        if (fake == running.end() ||
            (!paceDownloads(*fake->second, words) && !changeUploads(*fake->second, words) &&
             !fake->second->runCommand(std::vector<std::string>(words.begin() + 1, words.end()), answer))) {
            std::cout << "error: not a command: " << line << " (try help)" << std::endl;
            continue;
        }
        std::cout << answer.str() << "ok" << std::endl;
    }
    return 0;
}
