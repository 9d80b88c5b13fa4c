#include "platform/foundation/EndingConnections.h"

#include <mutex>
#include <set>
#include <sys/socket.h>

namespace {

struct Noted {
    std::mutex mutex;
    std::set<int> sockets;
};

Noted& noted() {
    static auto* shared = new Noted; // outlives every thread that may still close a socket
    return *shared;
}

} // namespace

namespace EndingConnections {

void note(int socket) {
    std::lock_guard lock(noted().mutex);
    noted().sockets.insert(socket);
}

void forget(int socket) {
    std::lock_guard lock(noted().mutex);
    noted().sockets.erase(socket);
}

void breakAll() {
    // Under the lock a noted socket cannot be closed and its number given to another file.
    std::lock_guard lock(noted().mutex);
    for (const int socket : noted().sockets)
        ::shutdown(socket, SHUT_RDWR);
}

} // namespace EndingConnections
