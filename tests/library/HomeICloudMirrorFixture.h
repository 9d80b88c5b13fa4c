#pragma once

#include "library/HomeScreenTestSupport.h"
#include "platform/foundation/ApplicationHome.h"

#include <filesystem>
#include <string>

// A home screen over an empty iCloud container, removed again after the test.
class HomeICloudMirrorFixture : public HomeScreenTest {
  protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        std::filesystem::remove_all(container());
        std::filesystem::create_directories(container());
    }
    void TearDown() override {
        HomeScreenTest::TearDown();
        std::filesystem::remove_all(container());
    }
    static std::string container() { return ApplicationHome::iCloudContainerPath(); }
    std::string mirror(const std::string& name) const { return documents() + "/ICloud/" + name; }
};
