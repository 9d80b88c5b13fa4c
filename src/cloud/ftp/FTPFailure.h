#pragma once

#include "platform/foundation/Result.h"

#include <optional>
#include <string>

// What a person is told when an FTP connection fails: its cause, from the stream's error (a wrong
// password, no server at the address, an address that cannot be used), instead of one text for all.
struct FTPFailure {
    std::string title;
    std::string message;
};

FTPFailure describeFTPFailure(const std::optional<Error>& streamError);
