#pragma once

#include "platform/foundation/Console.h"

#include <cstdlib>
#include <string>

// A broken promise of the caller (a programming error): says which, and stops the program, in every build.
inline void precondition(bool condition, const std::string& message) {
    if (condition) return;
    consoleLog("Fatal error: " + message);
    std::abort();
}
