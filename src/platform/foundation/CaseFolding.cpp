#include "platform/foundation/CaseFolding.h"

#include "platform/foundation/CaseInsensitiveCollator.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <cctype>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The text in that normal form, or as it is when ICU has no normalization data.
icu::UnicodeString normalized(const icu::UnicodeString& text,
                              const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = instance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString result = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : result;
}

} // namespace

std::string lowercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot()));
}

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lower;
}

std::string caseFolded(std::string_view text) {
    // Decompose first so that folding sees every letter on its own, then compose again.
    icu::UnicodeString folded = normalized(fromUTF8(text), &icu::Normalizer2::getNFDInstance);
    folded.foldCase();
    return toUTF8(normalized(folded, &icu::Normalizer2::getNFCInstance));
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    static const Shared<std::string> locale(CaseInsensitiveCollator::userLocale());
    // A collator serves one thread at a time; each thread that sorts keeps its own.
    thread_local const CaseInsensitiveCollator collator(*locale);
    return collator.compare(a, b);
}
