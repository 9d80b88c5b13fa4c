#pragma once

#include <string>
#include <string_view>

// Every key, client id, redirect address and base address the application hands to a cloud service or a
// kit. Each is a key of Services.json in the data folder, and the environment variable QUORVANE_<KEY>
// overrides it (see serviceSettingKey for the key of each).
//
// Base addresses carry no trailing "/": a caller appends its path ("/2.0/folders/0") to them.
enum class ServiceSetting {
    boxClientID,
    boxClientSecret,
    boxRedirectURI,
    boxAuthorizationBaseURL,
    boxAPIBaseURL,
    boxUploadBaseURL,
    dropboxAppKey,
    dropboxRedirectURI,
    dropboxWebBaseURL,
    dropboxAPIBaseURL,
    dropboxContentBaseURL,
    googleClientID,
    googleClientSecret,
    googleRedirectURI,
    googleAccountsBaseURL,
    googleTokenBaseURL,
    googleDriveAPIBaseURL,
    googleDriveWebBaseURL,
    oneDriveApplicationID,
    oneDriveRedirectURI,
    microsoftLoginBaseURL,
    microsoftGraphBaseURL,
    sugarSyncApplicationID,
    sugarSyncAccessKeyID,
    sugarSyncPrivateAccessKey,
    sugarSyncAPIBaseURL,
    storeLookupBaseURL,
};

// The name of the setting in Services.json ("DROPBOX_APP_KEY"); QUORVANE_ + this is its variable.
std::string_view serviceSettingKey(ServiceSetting setting);
// The value a new installation starts with.
std::string_view serviceSettingDefault(ServiceSetting setting);

// The value in force: the environment's, else the file's, else the default. The file is read on first
// use from the data folder (ApplicationHome), which must be set by then; it is created with every
// default when it is missing. Safe from any thread.
std::string serviceSetting(ServiceSetting setting);

// Forgets what was read: the next serviceSetting reads the data folder's Services.json and the
// environment again, as a new process would (tests).
void reloadServiceConfiguration();
