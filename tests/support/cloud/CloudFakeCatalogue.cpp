/*
 * Builds, once, the list of fakes the cloud-fakes program offers, pairing each service with its
 * flag name from the services table, a description and a factory that constructs its fake. The
 * static vector is made on the first call and shared by every later one. Constructing the
 * catalogue starts no fake; a service starts only when its factory is called.
 */
#include "support/cloud/CloudFakeCatalogue.h"

#include "support/cloud/BoxCloudFake.h"
#include "support/cloud/DropboxCloudFake.h"
#include "support/cloud/GoogleCloudFake.h"
#include "support/cloud/OneDriveCloudFake.h"
#include "support/cloud/SugarSyncCloudFake.h"

namespace {

using FakeStart = std::function<std::unique_ptr<CloudFake>()>;

CloudFakeEntry entryFor(CloudService service, std::string description, FakeStart start) {
    // The flag name is copied from the services table's fakeName, so the catalogue and the table
    // never disagree on it.
    return {service, std::string(cloudServiceRow(service).fakeName), std::move(description),
            std::move(start)};
}

} // namespace

const std::vector<CloudFakeEntry>& cloudFakeCatalogue() {
    static const std::vector<CloudFakeEntry> catalogue{
        entryFor(CloudService::box, "Box: sign-in page, OAuth tokens, API, uploads and downloads",
                 [] { return std::make_unique<BoxCloudFake>(); }),
        entryFor(CloudService::dropbox, "Dropbox: authorization page, OAuth tokens, API and content hosts",
                 [] { return std::make_unique<DropboxCloudFake>(); }),
        entryFor(CloudService::googleDrive,
                 "Google: sign-in page, OAuth tokens, Drive API, uploads and downloads",
                 [] { return std::make_unique<GoogleCloudFake>(); }),
        entryFor(CloudService::oneDrive, "OneDrive: Microsoft sign-in, Graph and its download host",
                 [] { return std::make_unique<OneDriveCloudFake>(); }),
        entryFor(CloudService::sugarSync,
                 "SugarSync: application and access tokens, folders, files and their data",
                 [] { return std::make_unique<SugarSyncCloudFake>(); }),
    };
    return catalogue;
}
