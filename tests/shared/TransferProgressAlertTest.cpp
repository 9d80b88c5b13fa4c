#include "shared/TransferProgressAlert.h"

#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct PercentCase {
    double fraction;
    const char* text;
};

TEST(TransferProgressAlertTest, PercentIsTheNearestWholeNumberWithHalvesRoundedUp) {
    for (const auto& [fraction, text] :
         {PercentCase{0, "0%"}, PercentCase{0.004, "0%"}, PercentCase{0.005, "1%"}, PercentCase{0.125, "13%"},
          PercentCase{0.5, "50%"}, PercentCase{0.999, "100%"}, PercentCase{1, "100%"},
          PercentCase{1.5, "100%"}, PercentCase{-0.2, "0%"}}) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(TransferProgressAlert::percentText(fraction), text);
    }
}

TEST(TransferProgressAlertTest, PopupShowsTitleBarAndPercentWithoutButtonsAndKeepsItsPartsAfterClosing) {
    ScreenDriver driver;
    auto screen = std::make_shared<UIViewController>();
    driver.show(screen);
    TransferProgressAlert popup;
    popup.updateProgress(0.5); // nothing shown yet: nothing happens

    popup.showProgressAlert(*screen, "Uploading...", "\n\n");
    ASSERT_EQ(driver.alert(), popup.progressAlert);
    EXPECT_EQ(popup.progressAlert->alertTitle, "Uploading...");
    EXPECT_EQ(popup.progressAlert->message, "\n\n");
    EXPECT_TRUE(popup.progressAlert->actions().empty());
    EXPECT_EQ(popup.progressView->progress(), 0.0f);
    EXPECT_EQ(popup.progressLabel->text, "0%");
    EXPECT_EQ(popup.progressLabel->textAlignment, NSTextAlignment::center);
    EXPECT_EQ(popup.progressLabel->font, UIFont::systemFontOfSize(14, UIFontWeightMedium));
    EXPECT_EQ(popup.progressView->layer().cornerRadius, 6);

    popup.updateProgress(0.125);
    EXPECT_EQ(popup.progressView->progress(), 0.125f);
    const std::string text = driver.screenText();
    EXPECT_NE(text.find("alert \"Uploading...\""), std::string::npos) << text;
    EXPECT_NE(text.find("label \"13%\" (progressLabel)"), std::string::npos) << text;

    auto shownAlert = popup.progressAlert;
    bool closed = false;
    popup.dismiss([&closed] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(popup.progressAlert, shownAlert) << "the parts stay until the next popup";
    EXPECT_EQ(popup.progressLabel->text, "13%");

    closed = false;
    popup.dismiss([&closed] { closed = true; });
    EXPECT_TRUE(closed) << "closing a closed popup only runs the completion";

    popup.showProgressAlert(*screen, "Downloading...", "\n\n\n\n");
    EXPECT_NE(popup.progressAlert, shownAlert);
    EXPECT_EQ(popup.progressLabel->text, "0%");
    popup.dismiss();
}

} // namespace
