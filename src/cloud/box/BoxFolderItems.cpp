#include "cloud/box/BoxFolderItems.h"

Result<BoxFolderItems> BoxFolderItems::decode(const Data& body) {
    auto document = BoxRecordReader::parseDocument(body);
    if (!document) return document.error();
    auto reader = BoxRecordReader::forObject(*document, "");
    if (!reader) return reader.error();
    BoxFolderItems page;
    auto entries = reader->requiredValue("entries");
    if (!entries) return entries.error();
    if (!(*entries)->is_array()) return Error{"entries is not an array"};
    page.entries_.reserve((*entries)->size());
    for (std::size_t index = 0; index < (*entries)->size(); ++index) {
        auto entry = BoxEntry::fromJSON((**entries)[index], "entries[" + std::to_string(index) + "]");
        if (!entry) return entry.error();
        page.entries_.push_back(std::move(*entry));
    }
    for (const auto& [member, field] : {std::pair{"limit", &page.limit_}, std::pair{"offset", &page.offset_},
                                        std::pair{"total_count", &page.totalCount_}}) {
        auto number = reader->requiredInteger(member);
        if (!number) return number.error();
        *field = *number;
    }
    return page;
}
