#pragma once

#include "library/HomeVC.h"

#include <memory>
#include <optional>
#include <string>

// The home screen's trash jobs: the "move to deleted" confirmation and the move (the iCloud document and
// the count of recordings follow each file moved), the trash screen's restore confirmation and its
// "Empty". A part of the screen it is made with, which outlives it; main thread only.
class HomeTrash {
  public:
    explicit HomeTrash(HomeVC& screen) : screen_(screen) {}

    // Keeps the row and its file (none: the edit-mode selection) and asks; "Delete" runs the screen's
    // deleteSelectedFiles.
    void presentDeleteSheet(std::optional<IndexPath> indexPath, std::optional<HomeVC::RowFile> rowFile,
                            std::shared_ptr<UIView> sourceView);
    void deleteSelectedFiles();
    // Moves the files to the trash; for each one moved, its iCloud document is deleted and the count of
    // recordings lowered.
    HomeViewModel::TrashMoves moveRecordingsToDeleted(const HomeVC::Files& files);
    void deleteICloudDocument(const std::string& name);
    void deleteAllFile();
    // The trash screen's row: asks, then puts the file the row stood for back among the recordings.
    void confirmRestore(const IndexPath& indexPath);

  private:
    HomeVC& screen_;
};
