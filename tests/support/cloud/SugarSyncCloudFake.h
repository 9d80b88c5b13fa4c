#pragma once

#include "support/cloud/CloudFake.h"
#include "support/cloud/SugarSyncFakeService.h"

#include <optional>

// The fake SugarSync service (SugarSyncFakeService) in the cloud-fakes program; its uploaded bytes live in a
// temporary folder of its own, removed at the end.
class SugarSyncCloudFake : public CloudFake {
  public:
    SugarSyncCloudFake();
    ~SugarSyncCloudFake() override;
    SugarSyncCloudFake(const SugarSyncCloudFake&) = delete;
    SugarSyncCloudFake& operator=(const SugarSyncCloudFake&) = delete;

    std::vector<std::pair<std::string, std::string>> settings() const override;
    bool runCommand(const std::vector<std::string>& words, std::ostream& output) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<LocalHTTPServer*> downloadServers() override;
    std::vector<LocalHTTPServer*> uploadServers() override;

  private:
    // The item at a slash-separated path below the Magic Briefcase ("/" is the Magic Briefcase).
    std::optional<SugarSyncFakeService::Entry> entryAtPath(const std::string& path) const;

    const std::string dataFolder_;
    SugarSyncFakeService service_;
};
