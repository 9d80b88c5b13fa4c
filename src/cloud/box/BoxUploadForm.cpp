#include "cloud/box/BoxUploadForm.h"

#include "cloud/box/BoxJSONBody.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/URL.h"
#include "platform/net/MultipartFormWriter.h"

Result<BoxUploadForm> BoxUploadForm::make(const std::string& filePath, const std::string& folderID) {
    bool isDirectory = false;
    const auto& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(filePath, isDirectory) || isDirectory ||
        !files.isReadableFileAtPath(filePath))
        return Error{"Cannot read " + filePath};
    const std::string name = lastPathComponent(filePath);
    const auto attributes = boxJSONBody({{"name", name}, {"parent", {{"id", folderID}}}});
    if (!attributes) return Error{"The file's name is not UTF-8 text: " + filePath};

    MultipartFormWriter writer("Boundary-");
    if (auto part = writer.appendPart(
            {{"Content-Disposition", MultipartFormWriter::formDataDisposition("attributes")}},
            dataFromString(*attributes));
        !part)
        return part.error();
    if (auto part = writer.appendFilePart(
            {{"Content-Disposition", MultipartFormWriter::formDataDisposition("file", name)},
             {"Content-Type", "application/octet-stream"}},
            filePath);
        !part)
        return part.error();
    return BoxUploadForm(writer.boundary(), writer.body());
}

std::string BoxUploadForm::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}
