#pragma once

#include "cloud/sugarsync/SugarsyncBrowserVC.h"

#include <optional>

// The SugarSync root browser: the contents of the signed-in user's magic briefcase. Each listing signs in
// again with the stored user name and password (the result is not looked at), fetches the user and lists
// its magic briefcase, which also receives new folders and uploads. Made with its plain initializer.
class SugarsyncListVC : public SugarsyncBrowserVC {
  public:
    SugarsyncListVC() : SugarsyncBrowserVC("SugarsyncListVC") {}

    std::optional<URL> magicBriefcaseurl;

    void viewDidLoad() override;
    void getAllFiles() override;

  protected:
    std::optional<URL> folderReceivingUploads() const override { return magicBriefcaseurl; }

  private:
    void listMagicBriefcase(const std::shared_ptr<SugarSyncClient>& sugarSync);
    void listingEnded();
};
