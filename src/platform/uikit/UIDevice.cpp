#include "platform/uikit/UIDevice.h"

#include "platform/foundation/Shared.h"

#include <sys/utsname.h>

UIDevice& UIDevice::currentDevice() {
    static Shared<UIDevice> device;
    return *device;
}

std::string UIDevice::systemVersion() const {
    utsname names{};
    if (uname(&names) != 0) return "";
    return names.release;
}
