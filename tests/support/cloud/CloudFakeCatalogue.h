#pragma once

#include "platform/kits/CloudServices.h"
#include "support/cloud/CloudFake.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The services the cloud-fakes program can run, one flag each (--NAME, the services table's fakeName). A
// new fake joins by adding its CloudFake and one entry here.
struct CloudFakeEntry {
    CloudService service;
    std::string name; // the flag without "--", and the first word of its commands
    std::string description;
    std::function<std::unique_ptr<CloudFake>()> start;
};

const std::vector<CloudFakeEntry>& cloudFakeCatalogue();
