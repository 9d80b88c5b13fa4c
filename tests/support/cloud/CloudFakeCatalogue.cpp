#include "support/cloud/CloudFakeCatalogue.h"

#include "support/cloud/BoxCloudFake.h"
#include "support/cloud/OneDriveCloudFake.h"

const std::vector<CloudFakeEntry>& cloudFakeCatalogue() {
    static const std::vector<CloudFakeEntry> catalogue{
        {"box", "Box: sign-in page, OAuth tokens, API, uploads and downloads",
         [] { return std::make_unique<BoxCloudFake>(); }},
        {"onedrive", "OneDrive: Microsoft sign-in, Graph and its download host",
         [] { return std::make_unique<OneDriveCloudFake>(); }},
    };
    return catalogue;
}
