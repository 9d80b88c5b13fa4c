#include "cloud/ftp/FTPStoredSettings.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"

FTPCredentials storedFTPCredentials() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    return FTPCredentials{defaults.stringForKey(FTPSettingKey::userName).value_or(""),
                          Keychain::shared().stringForAccount(FTPSettingKey::password).value_or("")};
}

std::string storedFTPHost() {
    return NSUserDefaults::standardUserDefaults().stringForKey(FTPSettingKey::host).value_or("");
}
