#pragma once

#include "passcode/PasscodeButtonStyle.h"

#include <map>
#include <memory>

// Styles of the keypad buttons by button type: 0 to 9 name one digit button each, allDigits all of them
// (and, when present, wins over 0 to 9). A type without a style of its own gets the default style:
// black lines and titles, a clear fill, black when selected with white lines and titles.
class PasscodeButtonStyleProvider {
  public:
    static constexpr unsigned allDigits = 10;

    PasscodeButtonStyleProvider();

    std::shared_ptr<PasscodeButtonStyle> defaultButtonStyle;
    std::map<unsigned, std::shared_ptr<PasscodeButtonStyle>> buttonStyles;

    // Replaces the style stored for the type.
    void addStyle(std::shared_ptr<PasscodeButtonStyle> style, unsigned buttonType);
    std::shared_ptr<PasscodeButtonStyle> styleForButtonType(unsigned buttonType) const;
    bool customStyleExistsForButtonType(unsigned buttonType) const;
};
