/*
 * Declares the Dropbox entry of the cloud-fakes program: a CloudFake owning one FakeDropbox,
 * started at construction, that answers each override by passing it to that service.
 */
#pragma once

#include "support/cloud/CloudFake.h"
#include "support/cloud/FakeDropbox.h"

// The fake Dropbox (FakeDropbox) in the cloud-fakes program.
class DropboxCloudFake : public CloudFake {
  public:
    DropboxCloudFake();

    std::vector<std::pair<std::string, std::string>> settings() const override;
    bool runCommand(const std::vector<std::string>& words, std::ostream& output) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<LocalHTTPServer*> downloadServers() override;
    std::vector<LocalHTTPServer*> uploadServers() override;

  private:
    FakeDropbox service_;
};
