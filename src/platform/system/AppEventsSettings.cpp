#include "platform/system/AppEventsSettings.h"

#include "platform/foundation/Shared.h"

AppEventsSettings& AppEventsSettings::sharedSettings() {
    static Shared<AppEventsSettings> settings;
    return *settings;
}
