#pragma once

#include "platform/kits/google/GIDConfiguration.h"

#include <string>

// The Google sign-in kit's configuration from the service settings (client id and secret, redirect
// address, accounts and token addresses).
GIDConfiguration googleSignInConfiguration();
// The Drive API address ("https://www.googleapis.com").
std::string googleDriveAPIBaseURL();
// The Drive web address files are viewed at ("https://drive.google.com").
std::string googleDriveWebBaseURL();
