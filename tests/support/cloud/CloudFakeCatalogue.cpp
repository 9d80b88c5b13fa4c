#include "support/cloud/CloudFakeCatalogue.h"

#include "support/cloud/BoxCloudFake.h"
#include "support/cloud/DropboxCloudFake.h"
#include "support/cloud/GoogleCloudFake.h"
#include "support/cloud/OneDriveCloudFake.h"
#include "support/cloud/SugarSyncCloudFake.h"

const std::vector<CloudFakeEntry>& cloudFakeCatalogue() {
    static const std::vector<CloudFakeEntry> catalogue{
        {"box", "Box: sign-in page, OAuth tokens, API, uploads and downloads",
         [] { return std::make_unique<BoxCloudFake>(); }},
        {"dropbox", "Dropbox: authorization page, OAuth tokens, API and content hosts",
         [] { return std::make_unique<DropboxCloudFake>(); }},
        {"google", "Google: sign-in page, OAuth tokens, Drive API, uploads and downloads",
         [] { return std::make_unique<GoogleCloudFake>(); }},
        {"onedrive", "OneDrive: Microsoft sign-in, Graph and its download host",
         [] { return std::make_unique<OneDriveCloudFake>(); }},
        {"sugarsync", "SugarSync: application and access tokens, folders, files and their data",
         [] { return std::make_unique<SugarSyncCloudFake>(); }},
    };
    return catalogue;
}
