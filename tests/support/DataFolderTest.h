#pragma once

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class NSUserDefaults;

// One data folder for the whole test program (the application's paths are fixed once read), laid out
// as the device lays it out: Documents with ICloud and Deleted.
class TestDataFolderEnvironment : public testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
    static const std::string& home();

  private:
    static std::unique_ptr<TemporaryFolder> folder_;
    static std::string home_;
};

// A test that starts from an empty data folder: empty Documents (with ICloud and Deleted), no settings,
// no keychain entries.
class DataFolderTest : public testing::Test {
  protected:
    void SetUp() override;
    std::string documents() const;
};

// The application's preferences, kept in the test's data folder.
NSUserDefaults& defaults();
