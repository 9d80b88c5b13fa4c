#include "device/StandardDescriptors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below it are open.
        const int opened = ::open("/dev/null", O_RDWR);
        // Without /dev/null the device's own files would take the number: better not to start.
        if (opened != descriptor) std::_Exit(2);
    }
}
