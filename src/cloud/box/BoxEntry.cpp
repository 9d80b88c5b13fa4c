#include "cloud/box/BoxEntry.h"

Result<BoxEntry> BoxEntry::decode(const Data& body) {
    auto document = BoxRecordReader::parseDocument(body);
    if (!document) return document.error();
    return fromJSON(*document, "");
}

Result<BoxEntry> BoxEntry::fromJSON(const nlohmann::json& value, const std::string& place) {
    auto reader = BoxRecordReader::forObject(value, place);
    if (!reader) return reader.error();
    BoxEntry entry;
    // Members are read in the record's field order, so the first failure is the one reported.
    const auto required = [&](const char* member, std::string& field) -> std::optional<Error> {
        auto text = reader->requiredString(member);
        if (!text) return text.error();
        field = std::move(*text);
        return std::nullopt;
    };
    const auto optional = [&](const char* member, std::optional<std::string>& field) -> std::optional<Error> {
        auto text = reader->optionalString(member);
        if (!text) return text.error();
        field = std::move(*text);
        return std::nullopt;
    };
    if (auto failure = required("type", entry.type_)) return *failure;
    if (auto failure = required("id", entry.id_)) return *failure;
    if (auto failure = required("name", entry.name)) return *failure;
    if (auto failure = optional("etag", entry.etag_)) return *failure;
    if (auto failure = optional("sequence_id", entry.sequenceID_)) return *failure;
    auto size = reader->optionalFloat("size");
    if (!size) return size.error();
    entry.size_ = *size;
    entry.declaredBytes_ = reader->optionalExactCount("size");
    if (auto failure = optional("created_at", entry.createdAt_)) return *failure;
    if (auto failure = optional("modified_at", entry.modifiedAt_)) return *failure;
    if (const nlohmann::json* version = reader->optionalValue("file_version")) {
        auto fileVersion = BoxFileVersion::fromJSON(*version, reader->placeOf("file_version"));
        if (!fileVersion) return fileVersion.error();
        entry.fileVersion_ = std::move(*fileVersion);
    }
    return entry;
}
