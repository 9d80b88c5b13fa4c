#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small regular expression over bytes, for tests and their servers (the codebase does not use std::regex).
// It knows literals, ".", classes such as [a-z0-9_] and [^/], the escapes \d \D \s \S \w \W and escaped
// punctuation, capturing groups (...), alternation |, the greedy repeats * + ? {n} {n,} {n,m}, and the
// anchors ^ and $. It backtracks, which suits the short texts of tests, not large inputs.
//
// A malformed pattern throws std::invalid_argument.
class TextPattern {
  public:
    explicit TextPattern(std::string_view pattern);

    // When the whole text matches: the text, then what each group captured ("" for a group that took no
    // part).
    std::optional<std::vector<std::string>> match(std::string_view text) const;
    // The same for the first place in the text where the pattern matches.
    std::optional<std::vector<std::string>> search(std::string_view text) const;
    bool matches(std::string_view text) const { return match(text).has_value(); }

    struct Node;

  private:
    std::optional<std::vector<std::string>> matchFrom(std::string_view text, std::size_t start,
                                                      bool whole) const;

    std::shared_ptr<const Node> root_;
    std::size_t groupCount_ = 0;
};
