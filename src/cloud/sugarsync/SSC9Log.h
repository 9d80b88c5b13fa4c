#pragma once

#include "cloud/sugarsync/SugarSyncError.h"

#include <exception>
#include <string_view>

// The SugarSync client's logger. Its output is switched off: every call writes nothing, so nothing the
// client hands it (answers, tokens, passwords) can reach the console.
class SSC9Log {
  public:
    static void log(std::string_view) {}
    template <class... Arguments> static void format(std::string_view, const Arguments&...) {}
    static void enter() {}
    static void exit() {}
    static void log(std::string_view, const SugarSyncError&) {}
    static void log(std::string_view, const std::exception&) {}
};
