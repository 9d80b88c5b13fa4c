#pragma once

#include "BoxTestSupport.h"
#include "app/AppDelegate.h"
#include "cloud/box/BoxNetViewController.h"
#include "shared/UploadList.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The Box browser as a user meets it: the application launched over an empty data folder, the fake Box
// service behind the settings, and the browser pushed on the home screen's navigation stack as the cloud
// sheet pushes it. The shared HUD is the application's, so a test sees when a road has ended.
class BoxBrowserTest : public BoxServiceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes a browser of that folder with the hand-over and lets it load.
    std::shared_ptr<BoxNetViewController> open(const std::string& folderId = "0", bool upload = false,
                                               UploadList files = {});
    // Runs the main loop until the HUD shown after this call's start has gone again (bounded).
    bool untilHudCycle(const std::function<void()>& action);
    // Runs the main loop until the predicate holds (bounded), settling the main queue after.
    bool until(const std::function<bool()>& predicate);
    bool hudShown() const;
    // The requests the API host received for that method and path.
    std::size_t apiRequests(const std::string& method, const std::string& path) const;
    std::string screenText() { return driver->screenText(); }
    // A recording in Documents with these bytes; its File.
    std::shared_ptr<File> recording(const std::string& name, const std::string& bytes);

    // A folder listing's answer holding these entries, as the service pages it.
    static std::string folderItemsBody(const nlohmann::json& entries);

    std::unique_ptr<ScreenDriver> driver;
    std::shared_ptr<AppDelegate> application;
};
