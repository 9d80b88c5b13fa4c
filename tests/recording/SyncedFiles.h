#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files our code has asked the kernel to put on the disk with fsync. The test program is linked with
// --wrap=fsync, so every fsync of our code passes through here on its way to the real one; each call is
// kept with the file's path and its size at that moment.
struct SyncedFile {
    std::string path;
    std::uintmax_t size = 0;
    // The file itself: one written before it had its name (an unlisted new recording) has no path then.
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
};

// The calls since the last forgetSyncedFiles() for the file now at this path.
std::vector<SyncedFile> syncsOf(const std::string& path);
void forgetSyncedFiles();
