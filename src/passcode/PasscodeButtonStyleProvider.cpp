#include "passcode/PasscodeButtonStyleProvider.h"

PasscodeButtonStyleProvider::PasscodeButtonStyleProvider()
    : defaultButtonStyle(std::make_shared<PasscodeButtonStyle>(PasscodeButtonStyle{
          .lineColor = UIColor::blackColor(),
          .titleColor = UIColor::blackColor(),
          .fillColor = UIColor::clearColor(),
          .selectedLineColor = UIColor::whiteColor(),
          .selectedTitleColor = UIColor::whiteColor(),
          .selectedFillColor = UIColor::blackColor(),
          .titleFont = std::nullopt,
      })) {}

void PasscodeButtonStyleProvider::addStyle(std::shared_ptr<PasscodeButtonStyle> style, unsigned buttonType) {
    buttonStyles[buttonType] = std::move(style);
}

std::shared_ptr<PasscodeButtonStyle>
PasscodeButtonStyleProvider::styleForButtonType(unsigned buttonType) const {
    auto found = buttonStyles.find(buttonType);
    return found == buttonStyles.end() ? defaultButtonStyle : found->second;
}

bool PasscodeButtonStyleProvider::customStyleExistsForButtonType(unsigned buttonType) const {
    return buttonStyles.count(buttonType) > 0;
}
