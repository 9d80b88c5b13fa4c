/*
 * Declares the cloud fake built on one FakeMicrosoftGraph, held by value as its only state, and
 * overrides the CloudFake hooks for settings, text commands, help lines and the servers that
 * downloads and uploads use.
 */
#pragma once

#include "support/cloud/CloudFake.h"
#include "support/cloud/FakeMicrosoftGraph.h"

// The fake Microsoft sign-in and Graph (FakeMicrosoftGraph) in the cloud-fakes program.
class OneDriveCloudFake : public CloudFake {
  public:
    OneDriveCloudFake();

    std::vector<std::pair<std::string, std::string>> settings() const override;
    bool runCommand(const std::vector<std::string>& words, std::ostream& output) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<LocalHTTPServer*> downloadServers() override;
    std::vector<LocalHTTPServer*> uploadServers() override;

  private:
    FakeMicrosoftGraph graph_;
};
