#pragma once

#include "support/cloud/CloudFake.h"
#include "support/cloud/FakeGoogleDrive.h"

// The fake Google sign-in and Drive (FakeGoogleDrive) in the cloud-fakes program.
class GoogleCloudFake : public CloudFake {
  public:
    GoogleCloudFake();

    std::vector<std::pair<std::string, std::string>> settings() const override;
    bool runCommand(const std::vector<std::string>& words, std::ostream& output) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<LocalHTTPServer*> downloadServers() override;
    std::vector<LocalHTTPServer*> uploadServers() override;

  private:
    FakeGoogleDrive service_;
};
