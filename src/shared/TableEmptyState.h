#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableView.h"

#include <memory>
#include <string>

// The table's empty state: a block of image (aspect-fit, at most 150 × 150), title (system font 14,
// black, centred, up to 2 lines) and subtitle (system font 12, dark grey, centred) becomes the table's
// background view, centred horizontally and moved vertically by offset from the middle (negative is up);
// the separators go off.
void showEmptyState(UITableView& table, std::shared_ptr<UIImage> image, const std::string& title,
                    const std::string& subtitle, double offset);

// With folders or files: the empty state goes (background view removed) and the separators stay off.
// With neither: showEmptyState with the rest of the arguments.
void updateEmptyMessageWithTableView(UITableView& table, bool hasFolders, bool hasFiles,
                                     std::shared_ptr<UIImage> image, const std::string& title,
                                     const std::string& subtitle, double topOffset);
// The same with the image "no_docs", the title "No Files", no subtitle and offset 0.
void updateEmptyMessageWithTableView(UITableView& table, bool hasFolders, bool hasFiles);

template <class Folders, class Files>
void updateEmptyMessageWithTableView(UITableView& table, const Folders& folders, const Files& files,
                                     std::shared_ptr<UIImage> image, const std::string& title,
                                     const std::string& subtitle, double topOffset) {
    updateEmptyMessageWithTableView(table, !folders.empty(), !files.empty(), std::move(image), title,
                                    subtitle, topOffset);
}
template <class Folders, class Files>
void updateEmptyMessageWithTableView(UITableView& table, const Folders& folders, const Files& files) {
    updateEmptyMessageWithTableView(table, !folders.empty(), !files.empty());
}
