#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

class LocalHTTPServer;

// One fake cloud service as the cloud-fakes program runs it: started on 127.0.0.1, it names the service
// configuration that points the application at it and takes knob commands typed at the program.
class CloudFake {
  public:
    virtual ~CloudFake() = default;

    // Service configuration keys (as in Services.json) and their values, in the order to print them.
    virtual std::vector<std::pair<std::string, std::string>> settings() const = 0;
    // Runs one knob command (the words after the service's name) and writes its answer; false when the
    // command is not one of this service's.
    virtual bool runCommand(const std::vector<std::string>& words, std::ostream& output) = 0;
    // One line per command: "COMMAND ARGUMENTS  what it does".
    virtual std::vector<std::string> commandHelp() const = 0;
    // The servers that send downloaded files' bodies (the program's "slow-downloads" knob paces them).
    virtual std::vector<LocalHTTPServer*> downloadServers() = 0;
    // The servers that take uploaded files' bodies (the program's "slow-uploads" and "break-uploads" knobs
    // act on them).
    virtual std::vector<LocalHTTPServer*> uploadServers() = 0;
};
