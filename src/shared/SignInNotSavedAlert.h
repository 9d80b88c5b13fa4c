#pragma once

#include <string>

// After a sign-in whose secrets the keychain was asked to keep: when the keychain's last change did not
// reach its file (a full disk, a keychain folder it refuses), one console line and an alert "Sign-in Not
// Saved" naming the service, so the user learns now, not at the next start, that the sign-in was not kept.
// Nothing when the keychain saved it. Main thread.
void alertIfSignInNotSaved(const std::string& service);
