#pragma once

#include <string>

// After a sign-in whose secrets the keychain was asked to keep: when saving that sign-in did not reach the
// keychain's file (a full disk, a keychain folder it refuses), one console line and an alert "Sign-in Not
// Saved" naming the service, so the user learns now, not at the next start, that the sign-in was not kept.
// saved is the answer of that sign-in's own save, never of another change. Nothing when it was saved.
// Main thread.
void alertIfSignInNotSaved(const std::string& service, bool saved);
