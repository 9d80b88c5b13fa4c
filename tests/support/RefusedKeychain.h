#pragma once

// Makes the data folder's keychain one that cannot save: its folder becomes a symbolic link, which the
// keychain refuses, and the shared keychain is read again. For the rest of the test every secret it is
// given lives in memory only and its setters answer false, as on a full disk. The next test's fresh data
// folder undoes it.
void refuseKeychainSaves();
