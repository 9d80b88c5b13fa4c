#pragma once

#include "platform/foundation/URL.h"

#include <string>
#include <vector>

// What the iCloud kit tells its delegate. Every call arrives on the main thread. Every method has a
// default that does nothing.
class ICloudDelegate {
  public:
    virtual ~ICloudDelegate() = default;

    // Set-up has finished and the container can be used. The token names the signed-in identity.
    virtual void iCloudDidFinishInitializing(const std::string& /*ubiquityToken*/, const URL& /*container*/) {
    }
    // The container became usable (available) or stopped being usable. Reported at set-up and whenever a
    // refresh finds it changed.
    virtual void iCloudAvailabilityDidChange(bool /*available*/, const std::string& /*ubiquityToken*/,
                                             const URL& /*container*/) {}
    // The list of documents, after a refresh or a change made through the kit; newFileNames are the
    // names that were not in the list reported before.
    virtual void iCloudFilesDidChange(const std::vector<URL>& /*files*/,
                                      const std::vector<std::string>& /*newFileNames*/) {}
};
