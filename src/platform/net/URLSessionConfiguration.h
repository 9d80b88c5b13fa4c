#pragma once

#include "platform/net/HTTPTransferEngine.h"

#include <cstddef>
#include <string>

// How a URLSession's tasks behave. Value type.
struct URLSessionConfiguration {
    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }

    // A data task whose answer is longer fails with URLErrorCode::dataLengthExceedsMaximum.
    std::size_t maximumDataTaskBodyBytes = HTTPTransferOptions::defaultMaximumBodyBytes;
    // Where download tasks write their temporary files (mode 0600); "" is $TMPDIR, else /tmp. A folder on
    // the same file system as the destination lets the file be moved there without copying.
    std::string downloadDirectory;
    // PEM file of the certificate authorities to trust instead of the system's; "" is the system's.
    std::string certificateAuthorityFile;
};
