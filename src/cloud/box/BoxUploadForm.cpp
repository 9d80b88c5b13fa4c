#include "cloud/box/BoxUploadForm.h"

#include "cloud/box/BoxJSONBody.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/URL.h"

Result<BoxUploadForm> BoxUploadForm::make(const std::string& filePath, const std::string& folderID) {
    bool isDirectory = false;
    const auto& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(filePath, isDirectory) || isDirectory || !files.isReadableFileAtPath(filePath))
        return Error{"Cannot read " + filePath};
    const std::string name = lastPathComponent(filePath);
    const auto attributes = boxJSONBody({{"name", name}, {"parent", {{"id", folderID}}}});
    if (!attributes) return Error{"The file's name is not UTF-8 text: " + filePath};

    const std::string boundary = "Boundary-" + NSUUID().UUIDString();
    const std::string head = "--" + boundary + "\r\n" +
                             "Content-Disposition: form-data; name=\"attributes\"\r\n\r\n" + *attributes + "\r\n" +
                             "--" + boundary + "\r\n" +
                             "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapedFileName(name) +
                             "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    HTTPBody body = HTTPBody::fromData(dataFromString(head));
    body.appendFile(filePath).appendData(dataFromString(tail));
    return BoxUploadForm(boundary, std::move(body));
}

std::string BoxUploadForm::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::string BoxUploadForm::escapedFileName(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char character : name) {
        switch (character) {
        case '"': escaped += "%22"; break;
        case '\r': escaped += "%0D"; break;
        case '\n': escaped += "%0A"; break;
        default: escaped.push_back(character);
        }
    }
    return escaped;
}
