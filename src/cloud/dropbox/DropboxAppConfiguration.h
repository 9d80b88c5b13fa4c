#pragma once

#include "platform/kits/dropbox/DBAppConfiguration.h"

// The Dropbox kit's configuration from the service configuration (DROPBOX_APP_KEY, DROPBOX_REDIRECT_URI,
// DROPBOX_WEB_BASE_URL, DROPBOX_API_BASE_URL, DROPBOX_CONTENT_BASE_URL), read now.
DBAppConfiguration dropboxAppConfiguration();
