#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <optional>
#include <string>

// The kind of a listed item, with the raw values directory listings are read into (the dirent DT_ codes).
enum class FTPResourceType : int {
    unknown = 0,
    fifo = 1,
    characterDevice = 2,
    folder = 4,
    blockDevice = 6,
    file = 8,
    link = 10,
    socket = 12,
};

// One line of an FTP directory listing, as CFFTPCreateParsedResourceListing reads it. The fields stand
// for the keys of the platform's listing dictionary:
//   name     kCFFTPResourceName     always present, without a link's " -> target"
//   type     kCFFTPResourceType     8 file, 4 folder, 10 link, ...
//   size     kCFFTPResourceSize     absent when the line gives none (a DOS "<DIR>" line)
//   modDate  kCFFTPResourceModDate  the modification date (times read as UTC); absent past 2261
//   owner    kCFFTPResourceOwner    absent when the line names no owner (DOS lines)
//   link     kCFFTPResourceLink     the target of a link ("name -> target"), otherwise absent
// Texts are UTF-8: the server's bytes when they are UTF-8, else those bytes read as Mac OS Roman.
struct FTPListingEntry {
    std::string name;
    FTPResourceType type = FTPResourceType::unknown;
    std::optional<std::uint64_t> size;
    std::optional<Date> modDate;
    std::optional<std::string> owner;
    std::optional<std::string> link;

    bool operator==(const FTPListingEntry&) const = default;
};
