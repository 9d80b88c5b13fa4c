#pragma once

#include "platform/foundation/NSAttributedString.h"

#include <optional>
#include <string>

// Turns values into texts and back, and judges a text while it is being typed. A text field with a
// formatter asks it about every edit before taking it (UITextField::formatter).
class NSFormatter {
  public:
    virtual ~NSFormatter() = default;
    virtual std::string stringForObjectValue(const std::string& value) const = 0;
    // The value the text stands for; none when it stands for none.
    virtual std::optional<std::string> getObjectValueForString(const std::string& text) const = 0;
    // Whether the edit that makes the field's text partialString is taken.
    virtual bool isPartialStringValid(const std::string& partialString) = 0;
    // The value's text with attributes for display; none: the field shows stringForObjectValue.
    virtual std::optional<NSAttributedString> attributedStringForObjectValue(const std::string&,
                                                                             const NSAttributes&) const {
        return std::nullopt;
    }
};
