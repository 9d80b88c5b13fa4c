#pragma once

#include "library/HomeVC.h"
#include "library/RenameOutcome.h"

#include <string>

// The home screen's rename: the prompt for a row's new name, the checks of the name, and the rename of a
// local recording (through the model) or of an iCloud one (the cloud document first, then the mirror). A
// part of the screen it is made with, which outlives it; main thread only.
class HomeRename {
  public:
    explicit HomeRename(HomeVC& screen) : screen_(screen) {}

    void presentRenameAlert(const HomeVC::RowFile& rowFile);
    void renameFile(const std::string& newName, const HomeVC::RowFile& rowFile);

  private:
    void renameICloudRecording(const HomeVC::RowFile& rowFile, const std::string& name);
    void showRenameOutcome(const RenameOutcome& outcome);

    HomeVC& screen_;
};
