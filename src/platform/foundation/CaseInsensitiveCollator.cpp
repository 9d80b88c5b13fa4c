#include "platform/foundation/CaseInsensitiveCollator.h"

#include <cstdlib>
#include <unicode/coll.h>
#include <unicode/locid.h>

CaseInsensitiveCollator::CaseInsensitiveCollator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(
        locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !collator_) {
        status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength: base letters and accents count, case does not.
    if (collator_) collator_->setStrength(icu::Collator::SECONDARY);
}

CaseInsensitiveCollator::~CaseInsensitiveCollator() = default;

int CaseInsensitiveCollator::compare(std::string_view a, std::string_view b) const {
    // Without collation data ICU cannot order anything; byte order is the honest fallback.
    if (!collator_) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string CaseInsensitiveCollator::userLocale() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    locale = locale.substr(0, locale.find_first_of(".@"));
    // ICU would read the C locale as its own "POSIX" order, which sorts every capital before "a".
    if (locale == "C" || locale == "POSIX") return "";
    return locale;
}
