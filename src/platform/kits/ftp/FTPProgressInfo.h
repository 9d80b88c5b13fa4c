#pragma once

#include <cstdint>

// Where an upload of the FTP client stands.
struct FTPProgressInfo {
    // The fraction of the file's bytes sent, 0 to 1 (1 once an empty file is stored).
    double progress = 0;
    std::uint64_t bytesProcessed = 0;
    std::uint64_t fileSize = 0;
};
