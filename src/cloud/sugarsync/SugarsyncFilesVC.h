#pragma once

#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarsyncBrowserVC.h"

#include <memory>
#include <optional>

// The SugarSync sub-folder browser: the contents of one collection, which also receives new folders and
// uploads. Pushed by a browser for a tapped folder row, with that browser's currentPath and a copy of its
// upload list. It never signs in. Made with its plain initializer.
class SugarsyncFilesVC : public SugarsyncBrowserVC {
  public:
    SugarsyncFilesVC() : SugarsyncBrowserVC("SugarsyncFilesVC") {}

    // The folder shown (named as the screen's own property).
    std::shared_ptr<::SugarSyncCollection> SugarSyncCollection;

    void viewDidLoad() override;
    void getAllFiles() override;
    // Closes the whole presented navigation stack.
    void dismissView();

  protected:
    std::optional<URL> folderReceivingUploads() const override;
};
