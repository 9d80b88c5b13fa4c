#pragma once

#include "cloud/sugarsync/ValidationDelegate.h"
#include "platform/foundation/NSFormatter.h"
#include "platform/uikit/UITextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

// A formatter that keeps a field's text within length limits and character sets and tells its delegate,
// 0.2 s later on the main run loop, when the text's validity changed. Lengths count UTF-16 units.
//
// An edit is refused (validity unchanged) when the text holds a disallowed character, holds none of the
// allowed ones (when a set of those is given), or is longer than maxLength (when that is 1 or more);
// otherwise it is taken, and the text is valid when longer than minLength. Main thread only.
class SSGenericFormatter : public NSFormatter, public std::enable_shared_from_this<SSGenericFormatter> {
  public:
    // Limits 0, no character sets, not valid.
    static std::shared_ptr<SSGenericFormatter>
    initWithValidationDelegate(std::weak_ptr<ValidationDelegate> delegate,
                               std::weak_ptr<UITextField> textField);

    // Held weakly: the screen holds its fields, which hold their formatters.
    std::weak_ptr<ValidationDelegate> delegate;
    std::weak_ptr<UITextField> textField;
    std::int32_t minLength = 0;
    std::int32_t maxLength = 0;
    std::optional<std::set<char32_t>> disallowedValues;
    std::optional<std::set<char32_t>> allowedValues;
    bool isValid() const { return isValid_; }

    std::string stringForObjectValue(const std::string& value) const override { return value; }
    std::optional<std::string> getObjectValueForString(const std::string& text) const override {
        return text;
    }
    bool isPartialStringValid(const std::string& partialString) override;
    // Plain text only.
    std::optional<NSAttributedString> attributedStringForObjectValue(const std::string&,
                                                                     const NSAttributes&) const override {
        return std::nullopt;
    }

    static constexpr double revalidationDelay = 0.2;

  private:
    bool isValid_ = false;
};
