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

// One line of an FTP directory listing, as CFFTPCreateParsedResourceListing reads it. Each field holds the
// value of one key of the platform's listing dictionary; the keys below name them.
//
// A name has two forms: nameBytes, the bytes the server listed, which every request about the entry names
// (RETR, DELE, RMD, CWD, SIZE, the listing of a folder), and name, the text shown and given to a local
// file: the bytes when they are UTF-8, else those bytes read as Mac OS Roman. Two entries whose bytes
// differ may show the same text ("caf\xE9" in Latin-1 and "cafÈ" in UTF-8 both show "cafÈ").
struct FTPListingEntry {
    // Without a link's " -> target".
    std::string name;
    std::string nameBytes;
    FTPResourceType type = FTPResourceType::unknown;
    // Absent when the line gives none (a DOS "<DIR>" line).
    std::optional<std::uint64_t> size;
    // The modification date (times read as UTC); absent past 2261.
    std::optional<Date> modDate;
    // Absent when the line names no owner (DOS lines). Text, read as name is.
    std::optional<std::string> owner;
    // The target of a link ("name -> target"), otherwise absent. Text, read as name is.
    std::optional<std::string> link;

    bool operator==(const FTPListingEntry&) const = default;
};

// The keys of the listing dictionary, each naming the field that holds its value: entry.*kCFFTPResourceName
// is the name shown. The stand-in keeps a struct, so a missing key is a compile error rather than an
// absent value.
inline constexpr auto kCFFTPResourceName = &FTPListingEntry::name;
inline constexpr auto kCFFTPResourceType = &FTPListingEntry::type;
inline constexpr auto kCFFTPResourceSize = &FTPListingEntry::size;
inline constexpr auto kCFFTPResourceModDate = &FTPListingEntry::modDate;
inline constexpr auto kCFFTPResourceOwner = &FTPListingEntry::owner;
inline constexpr auto kCFFTPResourceLink = &FTPListingEntry::link;
