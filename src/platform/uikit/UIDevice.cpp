#include "platform/uikit/UIDevice.h"

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}
