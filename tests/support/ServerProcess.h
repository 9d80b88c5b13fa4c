#pragma once

#include "support/http/TextPattern.h"

#include <string>
#include <sys/types.h>
#include <vector>

// A server program a test starts in a process of its own, its standard output and error going to a file,
// ended (SIGTERM, then waited for) when this object goes.
class ServerProcess {
  public:
    // Starts the program (arguments[0] is its path); aborts the test program when it cannot.
    ServerProcess(const std::vector<std::string>& arguments, std::string outputPath);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits (at most 15 s) until the program's output holds a match of the pattern and returns the
    // pattern's first group; aborts the test program when the program ends first or nothing matches.
    std::string waitForOutput(const TextPattern& pattern) const;
    // Ends the program; nothing is served from then on.
    void stop();

  private:
    std::string outputPath_;
    pid_t process_ = -1;
};
