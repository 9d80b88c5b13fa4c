// Feeds arbitrary bytes to the readers of the REST kits' answers, as a service would send them: the
// records of Box, Dropbox, OneDrive and Drive (read from the whole answer and from each of its members,
// where lists and nested records sit) and each kit's reader of an error answer, with a status the first
// byte picks. Every reader ends, with a record or none, and an error's text never comes out empty.

#include "platform/foundation/JSONReader.h"
#include "platform/kits/box/BOXError.h"
#include "platform/kits/box/BOXItem.h"
#include "platform/kits/box/BOXUser.h"
#include "platform/kits/drive/DriveErrorAnswer.h"
#include "platform/kits/drive/DriveFile.h"
#include "platform/kits/drive/DriveFileList.h"
#include "platform/kits/dropbox/DBMetadata.h"
#include "platform/kits/dropbox/DBRequestError.h"
#include "platform/kits/onedrive/ODItem.h"
#include "platform/kits/onedrive/ODItemReference.h"
#include "platform/kits/onedrive/ODPermission.h"
#include "platform/kits/onedrive/ODServiceErrors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void readRecords(const nlohmann::json& value) {
    (void)BOXItem::fromJSON(value);
    (void)BOXUser::fromJSON(value);
    (void)DBMetadata::fromJSON(value);
    (void)ODItem::fromJSON(value);
    (void)ODPermission::fromJSON(value);
    (void)ODItemReference::fromJSON(value);
    (void)DriveFile::fromJSON(value);
    (void)DriveFileList::fromJSON(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int statusCode = 400 + data[0] % 200;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (const auto value = readJSON(body)) {
        readRecords(*value);
        if (value->is_structured())
            for (const auto& member : *value)
                readRecords(member);
    }
    if (BOXError::fromAnswer(statusCode, body).localizedDescription.empty()) std::abort();
    if (errorFromDriveAnswer(statusCode, body).localizedDescription.empty()) std::abort();
    if (DBRequestError::fromAnswer(statusCode, body).text.empty()) std::abort();
    (void)odErrorFromAnswer(statusCode, body);
    return 0;
}
