#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The content of one item, by id ("<graph>/me/drive/items/{id}/content") or by a name below a parent
// ("<graph>/me/drive/items/{parent}:/{name}:/content"): what a download reads and an upload writes.
// Value type.
struct ODContentRequest {
    std::string address;
    // Sent as If-Match: the upload replaces the content only while the item's tag still is this one.
    std::optional<std::string> ifMatch;
    // A download's: the size its listing declared (the body ends, failed, as soon as it passes it) and the
    // folder its temporary file is written in ("": $TMPDIR).
    std::optional<std::uint64_t> declaredBytes;
    std::string localFolder;
};
