#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/cloud/FakeDropbox.h"

#include "platform/kits/dropbox/DBAppConfiguration.h"

#include <memory>
#include <vector>

// A started fake Dropbox with the application's service configuration pointed at it through the
// QUORVANE_<KEY> variables for the object's life, and the kit set up with it. Make it after the data folder
// is reset, on the main thread.
class DropboxFakeService {
  public:
    DropboxFakeService();
    ~DropboxFakeService();
    DropboxFakeService(const DropboxFakeService&) = delete;
    DropboxFakeService& operator=(const DropboxFakeService&) = delete;

    FakeDropbox& fake() { return fake_; }
    DBAppConfiguration configuration() const;
    // Stores a token pair of the fake in the keychain, as a finished authorization leaves it, and sets the
    // kit up again so that it holds the client.
    void signIn();

  private:
    FakeDropbox fake_;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};
