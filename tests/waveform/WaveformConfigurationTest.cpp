/*
 * Checks the value types of the waveform configuration: Position, Style, Dampening and
 * Configuration. The tests cover clamping, equality and copying with with(). Death tests check
 * that out-of-range percentages and scaling factors end the process with a message naming the
 * field.
 */
#include "waveform/WaveformConfiguration.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace Waveform;

// A dampening with quadratic easing; the easing is a lambda, which equality is shown below to
// ignore.
Dampening fade(float percentage, Dampening::Sides sides) {
    return Dampening(percentage, sides, [](float x) { return x * x; });
}

// A reference configuration: gradient style, dampening of 0.125 on both sides, centred, scale 2
// and vertical scaling 0.95.
Configuration sample() {
    return Configuration({100, 50}, UIColor::clearColor(),
                         Style::gradient({UIColor::blackColor(), UIColor::grayColor()}),
                         fade(0.125f, Dampening::Sides::both), Position::middle(), 2, 0.95, false);
}

TEST(WaveformPositionTest, CustomValuesAreClampedAndOnlyEqualToCustomValues) {
    struct Case {
        double payload;
        double value;
    };
    // Payloads are clamped to 0 to 1, and NaN reads as 0.
    for (const Case& test : {Case{-0.3, 0}, Case{1.7, 1}, Case{0.25, 0.25}, Case{NAN, 0}}) {
        EXPECT_EQ(Position::custom(test.payload).value(), test.value) << test.payload;
    }
    EXPECT_EQ(Position::top().value(), 0);
    EXPECT_EQ(Position::middle().value(), 0.5);
    EXPECT_EQ(Position::bottom().value(), 1);
    // A custom 0.5 differs from middle although both read 0.5.
    EXPECT_NE(Position::custom(0.5), Position::middle());
    EXPECT_EQ(Position::custom(0.5), Position::custom(0.5));
    // custom(NaN) must differ from itself although its value() is 0, so equality cannot come from
    // value() alone.
    EXPECT_NE(Position::custom(NAN), Position::custom(NAN));
}

TEST(WaveformStyleTest, GradientsAreEqualOnlyInTheSameColoursAndOrder) {
    const Style blackThenGray = Style::gradient({UIColor::blackColor(), UIColor::grayColor()});
    EXPECT_EQ(blackThenGray, Style::gradient({UIColor::blackColor(), UIColor::grayColor()}));
    EXPECT_NE(blackThenGray, Style::gradient({UIColor::grayColor(), UIColor::blackColor()}));
    EXPECT_NE(blackThenGray, Style::gradient({UIColor::blackColor()}));
    // A filled style and a one-colour gradient of the same colour must differ; for stripes, the
    // line cap alone separates them.
    EXPECT_NE(Style::filled(UIColor::blackColor()), Style::gradient({UIColor::blackColor()}));
    const Style::StripeConfig stripes(UIColor::blackColor(), 1, 3, CGLineCap::round);
    EXPECT_EQ(Style::striped(stripes),
              Style::striped(Style::StripeConfig(UIColor::blackColor(), 1, 3, CGLineCap::round)));
    EXPECT_NE(Style::striped(stripes),
              Style::striped(Style::StripeConfig(UIColor::blackColor(), 1, 3, CGLineCap::butt)));
}

TEST(WaveformDampeningTest, PercentagesFromNoneToHalfAreAccepted) {
    EXPECT_EQ(fade(0, Dampening::Sides::left).percentage(), 0);
    EXPECT_EQ(fade(0.5f, Dampening::Sides::left).percentage(), 0.5f);
    // with() replaces only the sides and keeps the percentage.
    const Dampening changed = fade(0.5f, Dampening::Sides::left).with({.sides = Dampening::Sides::right});
    EXPECT_EQ(changed.percentage(), 0.5f);
    EXPECT_EQ(changed.sides(), Dampening::Sides::right);
}

using WaveformDampeningDeathTest = testing::Test;

TEST(WaveformDampeningDeathTest, PercentagesOutsideNoneToHalfStopTheProgram) {
    for (float percentage : {0.51f, -0.01f, NAN}) {
        EXPECT_DEATH(fade(percentage, Dampening::Sides::both), "percentage") << percentage;
    }
    // with() checks the percentage again, so 0.7 also ends the process.
    EXPECT_DEATH(fade(0.2f, Dampening::Sides::both).with({.percentage = 0.7f}), "percentage");
}

TEST(WaveformConfigurationTest, WithReplacesWhatIsGivenAndKeepsAnExistingDampening) {
    const Configuration original = sample();
    // An empty change list must give back an equal configuration.
    EXPECT_EQ(original.with({}), original);
    const Configuration resized = original.with({.size = CGSize{300, 20}, .scale = 3});
    EXPECT_EQ(resized.size(), (CGSize{300, 20}));
    EXPECT_EQ(resized.scale(), 3);
    EXPECT_EQ(resized.style(), original.style());
    // A nullopt dampening in with() keeps the existing one rather than removing it.
    const Configuration kept = original.with({.dampening = std::nullopt});
    ASSERT_TRUE(kept.dampening());
    EXPECT_EQ(kept.dampening()->percentage(), 0.125f);
    const Configuration replaced = original.with({.dampening = fade(0.5f, Dampening::Sides::right)});
    EXPECT_EQ(replaced.dampening()->sides(), Dampening::Sides::right);
}

TEST(WaveformConfigurationTest, EqualityIgnoresTheEasingButNotTheSides) {
    const Configuration original = sample();
    const Configuration otherEasing =
        original.with({.dampening = Dampening(0.125f, Dampening::Sides::both, [](float x) { return x; })});
    // Only the easing differs here, so the two configurations compare equal.
    EXPECT_EQ(original, otherEasing);
    EXPECT_NE(original, original.with({.dampening = fade(0.125f, Dampening::Sides::left)}));
    EXPECT_NE(original, Configuration({100, 50}, UIColor::clearColor(), original.style(), std::nullopt,
                                      Position::middle(), 2, 0.95, false));
    Configuration recoloured = original;
    // backgroundColor is a public field, and changing it must break equality.
    recoloured.backgroundColor = UIColor::whiteColor();
    EXPECT_NE(original, recoloured);
}

TEST(WaveformConfigurationTest, APaddingFactorBecomesTheInverseScalingFactorWithoutDampening) {
    const Configuration padded({10, 10}, UIColor::clearColor(), Style::filled(UIColor::blackColor()),
                               Position::top(), 1, 4.0, true);
    // A padding factor of 4 gives a vertical scaling factor of 1 / 4 = 0.25, and this constructor
    // form leaves dampening unset.
    EXPECT_EQ(padded.verticalScalingFactor(), 0.25);
    EXPECT_FALSE(padded.dampening());
    const Configuration unpadded({10, 10}, UIColor::clearColor(), Style::filled(UIColor::blackColor()),
                                 Position::top(), 1, std::nullopt, true);
    EXPECT_EQ(unpadded.verticalScalingFactor(), 1);
}

using WaveformConfigurationDeathTest = testing::Test;

TEST(WaveformConfigurationDeathTest, AScalingFactorThatIsNotAboveZeroStopsTheProgram) {
    EXPECT_DEATH(sample().with({.verticalScalingFactor = 0}), "verticalScalingFactor");
    EXPECT_DEATH(sample().with({.verticalScalingFactor = NAN}), "verticalScalingFactor");
    // A padding factor of −2 would give a scaling factor of −0.5, which is not above zero.
    EXPECT_DEATH(Configuration({1, 1}, UIColor::clearColor(), Style::filled(UIColor::blackColor()),
                               Position::top(), 1, -2.0, false),
                 "verticalScalingFactor");
}

} // namespace
