#pragma once

#include "platform/foundation/JSONReader.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The settings and keychain files each hold one JSON object. Their values nest only a few levels; a file
// nested deeper than the reader allows is refused like an unparsable one, so that saving it again
// (recursively) can neither take minutes nor overflow the stack.
inline constexpr int maximumStoredNesting = maximumJSONNesting;

// The JSON object in text, when text is one and lies within the reader's limits. Kits read the objects
// of a service's answers with it too.
std::optional<nlohmann::json> parseStoredObject(std::string_view text);

// How a store found its file. A file that is there but cannot be used is never taken for a missing one:
// "absent" is only a file that does not exist (a new installation), and what an unreadable file stood for
// (a passcode, the lock's switch) must not be decided as if nothing had been stored.
enum class StoredFileState { present, absent, unreadable };

struct StoredFileStatus {
    StoredFileState state = StoredFileState::absent;
    std::string reason;      // unreadable: why, and where the file was left
    bool movedAside = false; // unreadable: the damaged file was moved aside, and its place is free
};

struct StoredFile {
    StoredFileStatus status;
    nlohmann::json object = nlohmann::json::object(); // present: what the file holds; else empty
    // False while a file that could not be read still stands where saves would go: writing over it would
    // lose what it holds, so its store keeps changes in memory.
    bool placeIsFree = true;
};

// The one way the stores read their file, name in the open folder (folderPath names it in messages). The
// opening never waits (a FIFO in its place) and never follows a symbolic link; anything but a regular file
// of this user is unreadable and left as it is. An owned file is brought to privateMode when one is given.
// A file that holds no JSON object within the limits (cut short, damaged, larger than the reader takes:
// reading stops there) is moved aside beside itself and reads as unreadable, naming where it went; the
// place is then free for new saves.
StoredFile readStoredFile(int folder, const std::string& folderPath, const std::string& name,
                          std::optional<mode_t> privateMode);
// The same for the file at path, its folder found as any path finds it (links followed).
StoredFile readStoredFileAt(const std::string& path, std::optional<mode_t> privateMode);
// Takes the text of a store's file; false when it holds nothing the store keeps (the file is damaged).
using StoredTextTaker = std::function<bool(std::string_view text)>;
// The same for a store that keeps the text its own way (the order of its members, say): take gets the
// text of a file that could be read, and the file's object stays empty.
StoredFile readStoredFileAt(const std::string& path, std::optional<mode_t> privateMode,
                            const StoredTextTaker& take);
// A store whose folder cannot be used: unreadable for that reason, its place not free.
StoredFile unreadableStoredFile(std::string reason);
// The one console line of a store (named store) whose file was unreadable: why, and whether it starts empty
// (the place is free) or keeps this session's changes in memory. Nothing for a present or absent file.
void logUnreadableStoredFile(const std::string& store, const StoredFile& file);
