#include "platform/kits/drive/DriveFileList.h"

std::optional<DriveFileList> DriveFileList::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    DriveFileList list;
    if (const auto files = json.find("files"); files != json.end() && !files->is_null()) {
        if (!files->is_array()) return std::nullopt;
        list.files.emplace();
        list.files->reserve(files->size());
        for (const auto& entry : *files) {
            auto file = DriveFile::fromJSON(entry);
            if (!file) return std::nullopt;
            list.files->push_back(std::move(*file));
        }
    }
    if (const auto token = json.find("nextPageToken"); token != json.end() && !token->is_null()) {
        if (!token->is_string()) return std::nullopt;
        list.nextPageToken = token->get<std::string>();
    }
    return list;
}
