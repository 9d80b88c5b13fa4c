#pragma once

#include <string>

// What the settings screen asks of the screen it opens as the trash (storyboard "Files", identifier
// "HomeVC"), so that the settings do not depend on the library's screen. Called before the screen is shown.
class TrashScreen {
  public:
    virtual ~TrashScreen() = default;
    // List the trash folder at that path, as the trash screen.
    virtual void showTrashFolder(const std::string& path) = 0;
};
