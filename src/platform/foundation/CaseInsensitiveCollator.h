#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

// Orders texts as a reader of a locale expects, ignoring case but not accents: "É" equals "é", "Ä" comes
// between "a" and "b" (in most locales), and text that is not UTF-8 compares by its replacement
// characters. One instance is used by one thread at a time.
class CaseInsensitiveCollator {
  public:
    // A locale such as "de_DE" or "sv"; "" is the root order shared by most languages. An unknown locale
    // falls back to the root order.
    explicit CaseInsensitiveCollator(const std::string& locale);
    ~CaseInsensitiveCollator();
    CaseInsensitiveCollator(const CaseInsensitiveCollator&) = delete;
    CaseInsensitiveCollator& operator=(const CaseInsensitiveCollator&) = delete;

    // Negative, zero or positive as a comes before, equals or comes after b.
    int compare(std::string_view a, std::string_view b) const;

    // The user's locale for ordering texts, from LC_ALL, LC_COLLATE or LANG (the first one set), without
    // its encoding and modifier; "" for the C and POSIX locales.
    static std::string userLocale();

  private:
    std::unique_ptr<icu::Collator> collator_;
};
