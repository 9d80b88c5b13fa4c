#include "support/cloud/CloudFakeCatalogue.h"

#include "support/cloud/BoxCloudFake.h"
#include "support/cloud/GoogleCloudFake.h"

const std::vector<CloudFakeEntry>& cloudFakeCatalogue() {
    static const std::vector<CloudFakeEntry> catalogue{
        {"box", "Box: sign-in page, OAuth tokens, API, uploads and downloads",
         [] { return std::make_unique<BoxCloudFake>(); }},
        {"google", "Google: sign-in page, OAuth tokens, Drive API, uploads and downloads",
         [] { return std::make_unique<GoogleCloudFake>(); }},
    };
    return catalogue;
}
