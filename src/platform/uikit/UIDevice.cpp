#include "platform/uikit/UIDevice.h"

#include <sys/utsname.h>

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

std::string UIDevice::systemVersion() const {
    utsname names{};
    if (uname(&names) != 0) return "";
    return names.release;
}
