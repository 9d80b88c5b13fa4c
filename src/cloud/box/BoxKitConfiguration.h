#pragma once

#include "platform/kits/box/BOXKitConfiguration.h"

// The Box client kit's configuration from the service configuration: the Box client values and addresses.
BOXKitConfiguration boxKitConfiguration();
