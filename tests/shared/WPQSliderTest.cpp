#include "shared/WPQSlider.h"

#include <gtest/gtest.h>

namespace {

// A 300-point slider laid out, with a counter of value-changed events.
class WPQSliderTest : public testing::Test {
  protected:
    void SetUp() override {
        slider->addTarget(std::weak_ptr<void>(), nullptr, "valueChanged:", UIControlEventValueChanged,
                          [this](UIControl&) { ++events; });
        slider->layoutIfNeeded();
    }
    // A drag that starts on the thumb and ends at x.
    void dragTo(double x) {
        ASSERT_TRUE(slider->beginTrackingWithTouch(slider->thumbImageView->center()));
        slider->continueTrackingWithTouch(CGPoint{x, 16});
        slider->endTrackingWithTouch(CGPoint{x, 16});
    }
    std::shared_ptr<WPQSlider> slider = WPQSlider::initWithFrame(CGRectMake(0, 0, 300, 32));
    int events = 0;
};

TEST_F(WPQSliderTest, SteppedReleaseSnapsToTheNearestOfSixMarks) {
    slider->setStepped(true);
    struct Release {
        double fraction;
        float value;
    };
    for (const auto& [fraction, value] : {Release{0.29, 0.2f}, Release{0.31, 0.4f}, Release{0.1, 0.0f},
                                          Release{0.55, 0.6f}, Release{1.4, 1.0f}, Release{-0.2, 0.0f}}) {
        SCOPED_TRACE(fraction);
        slider->setValue(0.5f);
        slider->layoutIfNeeded();
        events = 0;
        dragTo(300 * fraction);
        EXPECT_NEAR(slider->value(), value, 1e-5);
        EXPECT_NEAR(slider->thumbImageView->center().x, 300 * value, 1e-3);
        EXPECT_EQ(events, 1) << "one event, at release";
    }
}

TEST_F(WPQSliderTest, SteppedDragMovesFreelyWithoutEventsUntilRelease) {
    slider->setStepped(true);
    ASSERT_TRUE(slider->beginTrackingWithTouch(slider->thumbImageView->center()));
    slider->continueTrackingWithTouch(CGPoint{130, 16});
    EXPECT_DOUBLE_EQ(slider->thumbImageView->center().x, 130);
    EXPECT_EQ(events, 0);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    slider->endTrackingWithTouch(CGPoint{130, 16});
    EXPECT_EQ(events, 1);
    EXPECT_NEAR(slider->value(), 0.4f, 1e-5);
    EXPECT_EQ(slider->labelOnThumb->text, "0");
}

TEST_F(WPQSliderTest, ContinuousDragReportsAsItMovesAndNotContinuousOnlyAtRelease) {
    ASSERT_TRUE(slider->beginTrackingWithTouch(slider->thumbImageView->center()));
    slider->continueTrackingWithTouch(CGPoint{150, 16});
    EXPECT_EQ(events, 1);
    EXPECT_NEAR(slider->value(), 0.5f, 1e-6);
    slider->endTrackingWithTouch(CGPoint{150, 16});
    EXPECT_EQ(events, 2);

    slider->continuous = false;
    events = 0;
    ASSERT_TRUE(slider->beginTrackingWithTouch(slider->thumbImageView->center()));
    slider->continueTrackingWithTouch(CGPoint{240, 16});
    EXPECT_EQ(events, 0);
    slider->endTrackingWithTouch(CGPoint{240, 16});
    EXPECT_EQ(events, 1);
    EXPECT_NEAR(slider->value(), 0.8f, 1e-6);
}

TEST_F(WPQSliderTest, TouchOffTheThumbMovesNothing) {
    slider->setValue(0.5f);
    slider->layoutIfNeeded();
    EXPECT_TRUE(slider->beginTrackingWithTouch(CGPoint{5, 16}));
    slider->continueTrackingWithTouch(CGPoint{280, 16});
    slider->endTrackingWithTouch(CGPoint{280, 16});
    EXPECT_EQ(events, 0);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

TEST_F(WPQSliderTest, SetValueRepairsTheRangeClampsAndFormatsWithoutAnEvent) {
    slider->maximumValue = 2;
    slider->minimumValue = 5;
    slider->setValue(9);
    EXPECT_FLOAT_EQ(slider->maximumValue, 6);
    EXPECT_FLOAT_EQ(slider->value(), 6);
    slider->decimalPlaces = 2;
    slider->minimumValue = 0;
    slider->maximumValue = 1;
    slider->setValue(0.5f);
    EXPECT_EQ(slider->labelOnThumb->text, "0.50");
    EXPECT_EQ(slider->labelAboveThumb->text, "0.50");
    EXPECT_EQ(events, 0);
}

TEST_F(WPQSliderTest, EqualEndsPutTheThumbAtTheLeftWhateverTheValue) {
    slider->minimumValue = 3;
    slider->maximumValue = 3;
    EXPECT_FLOAT_EQ(slider->xForValue(3), 0);
    EXPECT_FLOAT_EQ(slider->xForValue(100), 0);
}

TEST_F(WPQSliderTest, OrangeTrackShowsUpToTheThumbsCentre) {
    slider->setValue(0.25f);
    slider->layoutIfNeeded();
    auto mask = slider->trackImageViewHighlighted->layer().mask;
    ASSERT_TRUE(mask);
    EXPECT_NEAR(mask->frame.width(), 75, 1e-3);
    EXPECT_EQ(slider->trackImageViewNormal->image, nullptr) << "no track image until stepped is set";
    slider->setStepped(false);
    EXPECT_EQ(slider->trackImageViewNormal->image->name(), "track_grey");
}

} // namespace
