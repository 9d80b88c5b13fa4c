#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <string>

// Counts the times the settings file (Preferences.json) is put in place, as the kernel reports them: every
// save writes a new file beside it and renames it over the old one. Counting starts when this is made.
class SettingsFileWrites {
  public:
    SettingsFileWrites();
    // The writes since the last call; the kernel queued them before the saving call returned.
    int take();

  private:
    FileDescriptor events_;
    std::string name_;
};
