#pragma once

#include "platform/kits/onedrive/ODAppConfiguration.h"

// The OneDrive kit's configuration from the service configuration (ONEDRIVE_APPLICATION_ID,
// ONEDRIVE_REDIRECT_URI, MICROSOFT_LOGIN_BASE_URL, MICROSOFT_GRAPH_BASE_URL), read now, with the one
// scope the browsers ask for, "onedrive.readwrite".
ODAppConfiguration oneDriveAppConfiguration();
