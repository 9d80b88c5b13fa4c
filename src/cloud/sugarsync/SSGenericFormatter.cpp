#include "cloud/sugarsync/SSGenericFormatter.h"

#include "platform/foundation/DispatchQueue.h"

#include <unicode/unistr.h>

namespace {

bool holdsAnyOf(const icu::UnicodeString& text, const std::set<char32_t>& characters) {
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        if (characters.contains(static_cast<char32_t>(text.char32At(index)))) return true;
    }
    return false;
}

} // namespace

std::shared_ptr<SSGenericFormatter>
SSGenericFormatter::initWithValidationDelegate(std::weak_ptr<ValidationDelegate> delegate,
                                               std::weak_ptr<UITextField> textField) {
    auto formatter = std::make_shared<SSGenericFormatter>();
    formatter->delegate = std::move(delegate);
    formatter->textField = std::move(textField);
    return formatter;
}

bool SSGenericFormatter::isPartialStringValid(const std::string& partialString) {
    const bool wasValid = isValid_;
    const auto text = icu::UnicodeString::fromUTF8(partialString);
    if (disallowedValues && holdsAnyOf(text, *disallowedValues)) return false;
    if (allowedValues && !holdsAnyOf(text, *allowedValues)) return false;
    if (maxLength >= 1 && text.length() > maxLength) return false;
    isValid_ = text.length() > minLength;
    if (isValid_ != wasValid) {
        DispatchQueue::main().asyncAfter(revalidationDelay, [weakSelf = weak_from_this()] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto told = self->delegate.lock()) told->revalidate(self);
        });
    }
    return true;
}
