#pragma once

#include "support/http/LocalHTTPServer.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

// A local HTTP server in a child process of its own, so that what a benchmark measures of its own process
// (time, peak memory) holds none of the server's work. The child makes the server, starts it on 127.0.0.1
// and serves until this object goes.
//
// Make it first in main(), before any thread starts: the process is forked.
class LocalServerProcess {
  public:
    using ServerMaker = std::function<std::unique_ptr<LocalHTTPServer>()>;

    // Makes and starts a whole service (a fake with routes and state) and returns its base address; it
    // serves until the child ends.
    using ServiceStarter = std::function<std::string()>;

    explicit LocalServerProcess(const ServerMaker& makeServer);
    explicit LocalServerProcess(const ServiceStarter& startService);
    // Tells the child to stop its server and waits for it.
    ~LocalServerProcess();
    LocalServerProcess(const LocalServerProcess&) = delete;
    LocalServerProcess& operator=(const LocalServerProcess&) = delete;

    const std::string& baseURL() const { return baseURL_; }

  private:
    pid_t child_ = -1;
    int controlPipe_ = -1;
    std::string baseURL_;
};
