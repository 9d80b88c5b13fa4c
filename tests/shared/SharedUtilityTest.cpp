/*
 * Checks helpers from the shared utility classes: size texts, folder name rules, folder creation
 * under the documents, alerts from two helpers, icons by extension, colours from hex text, string
 * helpers, navigation bar styling, the network check and the cloud cell nib. The folder and alert
 * tests use DataFolderTest. The alert test also shows a screen with ScreenDriver and launches the
 * application with a delegate that holds its own window. The network test swaps the reachability
 * probe for each case and clears it at the end.
 */
#include "shared/SharedUtility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/CheckConnection.h"
#include "shared/CloudUtility.h"
#include "shared/FileIconHelper.h"
#include "shared/SharedCellNibs.h"
#include "shared/StringExtensions.h"
#include "shared/UIColorExtensions.h"
#include "shared/Utility.h"
#include "shared/cloudCell.h"
#include "support/DataFolderTest.h"
#include "support/ScreenDriver.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SharedUtilityTest, SizeTexts) {
    struct Case {
        double bytes;
        const char* text;
    };
    // fileSize keeps 1024 in bytes and moves to KB only above it, so 1536 gives 1.50 KB.
    // OneDrivefileSize prints one decimal for MB and none for KB.
    for (const auto& [bytes, text] : {Case{1024, "1024.00 bytes"}, Case{1536, "1.50 KB"},
                                      Case{0, "0.00 bytes"}, Case{3.5 * 1048576, "3.50 MB"}})
        EXPECT_EQ(CloudUtility::fileSize(bytes), text);
    EXPECT_EQ(CloudUtility::OneDrivefileSize(1048576), "1.0 MB");
    EXPECT_EQ(CloudUtility::OneDrivefileSize(524288), "512 KB");
}

TEST(SharedUtilityTest, FolderNames) {
    // The limit is sixteen characters, counted as characters and not bytes. The sixteen-character
    // Japanese and accented rows pass, and the seventeen-character rows fail.
    for (const char* good : {"Rec 01", "a", "sixteen_chars_ok", "Встреча 2024", "会議の録音",
                             "会議の録音会議の録音会議の録音会", "Ünïcødé—sixteen!"})
        EXPECT_TRUE(CloudUtility::checkFolderName(good)) << good;
    // Also rejected: an empty name, a dot, the characters # / : " | < * ? and the two rows of raw
    // high bytes.
    for (const char* bad : {"", "a.b", "a#b", "x/y", "seventeen_chars_x", "a:b", "a\"b", "a|b", "a<b", "a*b",
                            "a?b", "会議の録音会議の録音会議の録音会議", "Встреча/2024", "\xff\xfe", "a\xc3"})
        EXPECT_FALSE(CloudUtility::checkFolderName(bad)) << bad;
}

using CloudFolderTest = DataFolderTest;

TEST_F(CloudFolderTest, FolderNamesCannotReachOutsideTheDocuments) {
    const std::string made = CloudUtility::createDirectoryWithFolderName("Lectures");
    // The name is joined to the documents folder, and the folder is really made.
    EXPECT_EQ(made, documents() + "/Lectures");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    for (const char* name : {"../Escaped", "..", "Lectures/Inner", ""})
        EXPECT_EQ(CloudUtility::createDirectoryWithFolderName(name), "") << name;
    EXPECT_FALSE(std::filesystem::exists(TestDataFolderEnvironment::home() + "/Escaped"));
    EXPECT_FALSE(std::filesystem::exists(made + "/Inner"));
}

struct WindowKeeper : UIApplicationDelegate {
    std::shared_ptr<UIWindow> kept;
    // The window set in the test is returned here, and the older helper takes its presenter from
    // it.
    std::shared_ptr<UIWindow> window() const override { return kept; }
};

class OkAlertTest : public DataFolderTest {
  protected:
    ScreenDriver driver;
};

TEST_F(OkAlertTest, TheNewerTwinAlertsFromTheFirstWindowTheOlderFromTheDelegatesWindow) {
    auto first = std::make_shared<UIViewController>();
    // The first controller is shown in the driver's window. The delegate then brings a second
    // window, so the two helpers must pick different presenters.
    driver.show(first);
    auto second = std::make_shared<UIViewController>();
    auto delegate = std::make_shared<WindowKeeper>();
    delegate->kept = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    delegate->kept->setRootViewController(second);
    delegate->kept->makeKeyAndVisible();
    UIApplication::sharedApplication().launch(delegate);

    SharedUtility::showAlertWithTitle("Saved", "The file is saved.");
    Utility::showAlrtWithTitle("Sent", "The file is sent.");
    // Each alert is looked for on its own presenter and must have a single "Ok" action with the
    // cancel style.
    const std::pair<std::shared_ptr<UIViewController>, const char*> cases[] = {{first, "Saved"},
                                                                               {second, "Sent"}};
    for (const auto& [presenter, title] : cases) {
        auto alert = std::dynamic_pointer_cast<UIAlertController>(presenter->presentedViewController());
        ASSERT_TRUE(alert) << title;
        EXPECT_EQ(alert->alertTitle, title);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title, "Ok");
        EXPECT_EQ(alert->actions().front()->style, UIAlertActionStyle::cancel);
    }
}

TEST(SharedUtilityTest, IconsByExtension) {
    // Upper-case "MOV" still maps. The same extension can give different names in different
    // helpers: "mp4" is "cloud_other", "other" or "cell_icon" depending on the helper. An empty
    // name gives no image.
    EXPECT_EQ(CloudUtility::getTheImage("MOV")->name(), "cloud_vid");
    EXPECT_EQ(CloudUtility::getTheImage("mp4")->name(), "cloud_other");
    EXPECT_EQ(FileIconHelper::getImageForExtension("CAF")->name(), "cloud_sound");
    EXPECT_EQ(FileIconHelper::getImageForExtension("archive")->name(), "cloud_zip");
    EXPECT_FALSE(SharedUtility::getIconForFile(""));
    EXPECT_EQ(SharedUtility::getIconForFile("talk.mp4")->name(), "other");
    EXPECT_EQ(SharedUtility::getIconForFile("talk.WAV")->name(), "mp3");
    EXPECT_EQ(Utility::getTheImage("talk.mp4")->name(), "cell_icon");
}

TEST(SharedUtilityTest, ColoursFromHexText) {
    const UIColor red = initWithHex("c8252c");
    EXPECT_NEAR(red.red, 200.0 / 255, 1e-9);
    EXPECT_NEAR(red.green, 37.0 / 255, 1e-9);
    EXPECT_NEAR(red.blue, 44.0 / 255, 1e-9);
    const UIColor shortForm = initWithHex("fff");
    // "fff" is not expanded as a short form. Read as the number 0xfff, it gives red 0, green 15
    // and blue 255.
    EXPECT_EQ(shortForm, UIColor::colorWithRed(0, 15.0 / 255, 1, 1)) << "read as the number fff";
    // Surrounding spaces and a leading # are ignored.
    EXPECT_EQ(initWithHex(" #dadada "), initWithHex("dadada"));
    // Text that is not hex gives black.
    EXPECT_EQ(initWithHex("zz"), UIColor::blackColor());
    // getColor reads each two-character pair on its own and stops at the first character that is
    // not a hex digit, so "1z" gives 1 and "ff" gives 255.
    EXPECT_EQ(CloudUtility::getColor("1zffff"), UIColor::colorWithRed(1.0 / 255, 1, 1, 1))
        << "a pair reads its hex digits";
    EXPECT_EQ(CloudUtility::getColor("c8252c"), red);
    // "-1" and "+1" each give 0, and "ff" gives 255, so a sign is not accepted.
    EXPECT_EQ(CloudUtility::getColor("-1ff+1"), UIColor::colorWithRed(0, 1, 0, 1))
        << "a signed pair is not hex";
    // " 1" and "0x" each give 0: neither a leading space nor a 0x prefix is read.
    EXPECT_EQ(CloudUtility::getColor(" 1ff0x"), UIColor::colorWithRed(0, 1, 0, 1));
    ASSERT_TRUE(settingIconBG());
    EXPECT_EQ(UIColor::colorNamed("settingiconBG"), settingIconBG()) << "both spellings name one asset";
}

TEST(SharedUtilityTest, StringTests) {
    EXPECT_TRUE(isEmptyOrWhiteSpace(" \n\t "));
    // isPresent is true for text made only of whitespace; only the empty string counts as not
    // present.
    EXPECT_TRUE(isPresent(" \n\t "));
    EXPECT_FALSE(isPresent(""));
    EXPECT_EQ(uppercaseFirstLetter("recording 1"), "Recording 1");
    EXPECT_EQ(uppercaseFirstLetter(""), "");
}

TEST(SharedUtilityTest, NavigationBarLook) {
    auto navigation =
        UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
    SharedUtility::setNavigationBar(*navigation);
    const auto& bar = *navigation->navigationBar();
    EXPECT_EQ(bar.barTintColor, initWithHex("dadada"));
    EXPECT_EQ(bar.tintColor, initWithHex("171717"));
    EXPECT_FALSE(bar.translucent);
    EXPECT_EQ(bar.titleTextAttributes.font, UIFont::fontWithName("HelveticaNeue-Light", 22));
    EXPECT_EQ(navigation->view()->backgroundColor, initWithHex("dadada"));
    ASSERT_TRUE(bar.shadowImage);
    // The shadow image must exist and have zero size; a missing image fails here.
    EXPECT_EQ(bar.shadowImage->size(), CGSize{});
}

struct NetworkCase {
    const char* name;
    // As the rows read, the fields are a reachable route, a required connection and a mobile link.
    // No flags at all means the probe could not read them.
    std::optional<Reachability::Flags> flags;
    bool connected;
};

TEST(SharedUtilityTest, NetworkCheckNeedsAReachableRouteWithoutARequiredConnection) {
    for (const auto& [name, flags, connected] :
         {NetworkCase{"wifi", Reachability::Flags{true, false, false}, true},
          NetworkCase{"mobile", Reachability::Flags{true, false, true}, true},
          NetworkCase{"wifi but connection required", Reachability::Flags{true, true, false}, false},
          NetworkCase{"no route", Reachability::Flags{false, false, false}, false},
          NetworkCase{"flags unreadable", std::nullopt, false}}) {
        SCOPED_TRACE(name);
        // The probe is replaced for each case, and CloudUtility and a new CheckConnection must
        // give the same answer.
        Reachability::setProbe([flags] { return flags; });
        EXPECT_EQ(CloudUtility::connectedToNetwork(), connected);
        CheckConnection check;
        EXPECT_EQ(check.connectedToNetwork(), connected);
    }
    // Cleared so that the last case's probe is not left in place.
    Reachability::setProbe({});
}

TEST(SharedUtilityTest, CloudCellFromItsNibTakesTheThemeBackground) {
    registerSharedCellNibs();
    auto objects = UINib::nibWithNibName("cloudCell")->instantiateWithOwner(nullptr);
    // at(0) throws if the nib made nothing, where front would not.
    auto cell = std::dynamic_pointer_cast<cloudCell>(objects.at(0));
    ASSERT_TRUE(cell);
    // The outlets are weak, so lock fails if the nib did not connect them.
    ASSERT_TRUE(cell->iconImageView.lock());
    ASSERT_TRUE(cell->titleLabel.lock());
    cell->configureWithIconBgColor(UIColor::redColor());
    EXPECT_EQ(cell->selectionStyle, UITableViewCellSelectionStyle::none);
    // The background comes from the named colour asset, and the colour passed in goes only to the
    // icon view.
    EXPECT_EQ(cell->backgroundColor, UIColor::colorNamed("homeCellBG"));
    EXPECT_EQ(cell->iconImageView.lock()->backgroundColor, UIColor::redColor());
}

} // namespace
