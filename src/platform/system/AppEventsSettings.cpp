#include "platform/system/AppEventsSettings.h"

AppEventsSettings& AppEventsSettings::sharedSettings() {
    static AppEventsSettings settings;
    return settings;
}
