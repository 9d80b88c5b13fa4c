#pragma once

#include <string>
#include <string_view>

// The roads that give a file a hidden name of its own while it is on its way in (a download before it
// lands), each its prefix: ".download-" (every download's file where unnamed files cannot be made, and a
// landing's staging), ".drive-media-", ".box-download-" and ".box-"; ".sugarsync-download-" is what older
// versions wrote.
enum class TransientRoad { download, driveMedia, boxDownload, box, olderSugarSync };

// A fresh hidden name of the road's: its prefix and a random identifier (a version-4 UUID as NSUUID writes
// it, 36 characters). The one place such names are made, beside the one place they are recognised.
std::string transientFileName(TransientRoad road);

// Whether name has exactly the shape transientFileName gives (a road's prefix and nothing but such an
// identifier), so that what the start clears is only what the application could have left: a user's file
// that merely shares a prefix never matches.
bool isTransientFileName(std::string_view name);
