#pragma once

#include "foundation/File.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

// The player screen (storyboard "Files", identifier "PlayerViewController"). What the home list hands
// it: the list the tapped row belongs to and the tapped row's index in it.
class PlayerViewController : public UIViewController {
  public:
    std::vector<std::shared_ptr<File>> records;
    int currentIndex = 0;
};
