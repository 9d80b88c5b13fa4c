#pragma once

#include "support/cloud/CloudFake.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The services the cloud-fakes program can run, one flag each (--NAME). A new fake joins by adding its
// CloudFake and one entry here.
struct CloudFakeEntry {
    std::string name; // the flag without "--", and the first word of its commands
    std::string description;
    std::function<std::unique_ptr<CloudFake>()> start;
};

const std::vector<CloudFakeEntry>& cloudFakeCatalogue();
