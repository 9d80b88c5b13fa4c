#pragma once

#include "shared/UploadList.h"

#include <string>

enum class TransferDirection { upload, download };

// What a cloud browser is handed when it opens: the direction, for an upload the recordings to send (in
// selection order), for a download the local folder files are written into.
struct CloudHandOver {
    TransferDirection direction = TransferDirection::download;
    UploadList uploadList;
    std::string localFolder;

    bool isUpload() const { return direction == TransferDirection::upload; }
};
