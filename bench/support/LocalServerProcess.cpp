#include "LocalServerProcess.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

} // namespace

LocalServerProcess::LocalServerProcess(const ServerMaker& makeServer)
    : LocalServerProcess(ServiceStarter([&makeServer] {
          // Serves until the child ends, which frees it.
          LocalHTTPServer* server = makeServer().release();
          server->start();
          return server->baseURL();
      })) {}

LocalServerProcess::LocalServerProcess(const ServiceStarter& startService) {
    int report[2];
    int control[2];
    if (::pipe(report) != 0 || ::pipe(control) != 0) fail("pipe");
    child_ = ::fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) {
        ::close(report[0]);
        ::close(control[1]);
        const std::string line = startService() + "\n";
        if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        ::close(report[1]);
        // Serves until the parent closes its end of the control pipe (or ends).
        char ignored;
        while (::read(control[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    ::close(report[1]);
    ::close(control[0]);
    controlPipe_ = control[1];
    char character;
    while (::read(report[0], &character, 1) == 1 && character != '\n')
        baseURL_.push_back(character);
    ::close(report[0]);
    if (baseURL_.empty()) fail("the server process did not start");
}

LocalServerProcess::~LocalServerProcess() {
    ::close(controlPipe_);
    int status = 0;
    ::waitpid(child_, &status, 0);
}
