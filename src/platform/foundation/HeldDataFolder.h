#pragma once

#include "platform/foundation/Result.h"

#include <functional>
#include <string>
#include <sys/types.h>

// The data folder this process holds, known by the file it was when held (its device and inode, and a
// descriptor of its own that tells whether it still exists) as well as by its path. A folder moved away or
// removed while the device runs is not followed by its path: nothing makes the
// held folder or a folder above it again (NSFileManager::createDirectoryAtPath asks isHeldOrAbove), and
// nothing is written under the path unless it still leads to the folder held (the stores' writer, the
// download and recording files and every folder made ask checkWriteIn), so a folder that took its place,
// perhaps another device's, is never written as this one's. With nothing held, everything is let through.
// Safe from any thread.
class HeldDataFolder {
  public:
    // How the folder held left its path: moved (renamed away), or removed.
    enum class Departure { moved, removed };

    // From now on path (made absolute) is held as the folder device/inode.
    static void hold(const std::string& path, dev_t device, ino_t inode);
    // Lets go of the folder device/inode when it is the one held.
    static void release(dev_t device, ino_t inode);

    // Whether path is the held folder or a folder above it.
    static bool isHeldOrAbove(const std::string& path);
    // Fails, saying the data folder moved or was removed, when path is the held folder or lies in it and the
    // held path no longer leads to the folder held.
    static Result<void> checkWriteIn(const std::string& path);
    // The error checkWriteIn gives: it says how the folder left (as it is now: a folder moved, then
    // removed, was removed).
    static Error goneError();

    // Called once, the first time the folder is found gone from its path, with how it left, on the thread
    // that found it (which may hold the console's lock: it must not write on the console).
    static void setGoneObserver(std::function<void(const std::string& heldPath, Departure how)> observer);
};
