/*
 * Declares the Box entry of the cloud-fakes program: a CloudFake owning one FakeBoxService,
 * started at construction, that answers its five overrides by passing them to that service.
 */
#pragma once

#include "support/cloud/CloudFake.h"
#include "support/cloud/FakeBoxService.h"

// The fake Box service (FakeBoxService) in the cloud-fakes program.
class BoxCloudFake : public CloudFake {
  public:
    BoxCloudFake();

    std::vector<std::pair<std::string, std::string>> settings() const override;
    bool runCommand(const std::vector<std::string>& words, std::ostream& output) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<LocalHTTPServer*> downloadServers() override;
    std::vector<LocalHTTPServer*> uploadServers() override;

  private:
    FakeBoxService service_;
};
