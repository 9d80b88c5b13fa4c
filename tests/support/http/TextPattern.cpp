#include "support/http/TextPattern.h"

#include <bitset>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {
struct Piece;
using Sequence = std::vector<Piece>;
} // namespace

struct TextPattern::Node {
    enum class Kind { bytes, group, begin, end };
    Kind kind = Kind::bytes;
    std::bitset<256> bytes;             // the bytes one step takes (Kind::bytes)
    std::size_t group = 0;              // the capture's number (Kind::group)
    std::vector<Sequence> alternatives; // Kind::group
};

namespace {

constexpr int unbounded = -1;

struct Piece {
    std::shared_ptr<const TextPattern::Node> node;
    int least = 1;
    int most = 1;
};

using Bytes = std::bitset<256>;

Bytes byteRange(unsigned char first, unsigned char last) {
    Bytes bytes;
    for (unsigned value = first; value <= last; ++value)
        bytes.set(value);
    return bytes;
}

Bytes digits() {
    return byteRange('0', '9');
}
Bytes spaces() {
    Bytes bytes;
    for (const char space : {' ', '\t', '\n', '\r', '\f', '\v'})
        bytes.set(static_cast<unsigned char>(space));
    return bytes;
}
Bytes wordBytes() {
    return byteRange('a', 'z') | byteRange('A', 'Z') | digits() | byteRange('_', '_');
}

class Parser {
  public:
    explicit Parser(std::string_view pattern) : pattern_(pattern) {}

    std::shared_ptr<const TextPattern::Node> parseWhole() {
        auto root = group();
        if (position_ != pattern_.size()) fail("an unmatched )");
        return root;
    }
    std::size_t groupCount() const { return groups_; }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("Pattern \"" + std::string(pattern_) + "\" has " + what + " at " +
                                    std::to_string(position_));
    }
    bool atEnd() const { return position_ >= pattern_.size(); }
    char peek() const { return pattern_[position_]; }
    char take() {
        if (atEnd()) fail("an unfinished ending");
        return pattern_[position_++];
    }

    // Alternatives up to a ")" or the end, as a capturing group with the next number.
    std::shared_ptr<const TextPattern::Node> group() {
        auto node = std::make_shared<TextPattern::Node>();
        node->kind = TextPattern::Node::Kind::group;
        node->group = groups_++;
        node->alternatives.push_back(sequence());
        while (!atEnd() && peek() == '|') {
            ++position_;
            node->alternatives.push_back(sequence());
        }
        return node;
    }

    Sequence sequence() {
        Sequence pieces;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            Piece piece{atom()};
            repeats(piece);
            pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    std::shared_ptr<const TextPattern::Node> atom() {
        const char next = take();
        auto node = std::make_shared<TextPattern::Node>();
        switch (next) {
        case '(': {
            auto inner = group();
            if (atEnd() || take() != ')') fail("an unclosed (");
            return inner;
        }
        case '[':
            node->bytes = byteClass();
            return node;
        case '.':
            node->bytes.set();
            node->bytes.reset('\n');
            node->bytes.reset('\r');
            return node;
        case '^':
            node->kind = TextPattern::Node::Kind::begin;
            return node;
        case '$':
            node->kind = TextPattern::Node::Kind::end;
            return node;
        case '\\':
            node->bytes = escaped();
            return node;
        case '*':
        case '+':
        case '?':
        case '{':
            fail("a repeat of nothing");
        default:
            node->bytes.set(static_cast<unsigned char>(next));
            return node;
        }
    }

    // After a "\".
    Bytes escaped() {
        const char next = take();
        switch (next) {
        case 'd':
            return digits();
        case 'D':
            return ~digits();
        case 's':
            return spaces();
        case 'S':
            return ~spaces();
        case 'w':
            return wordBytes();
        case 'W':
            return ~wordBytes();
        case 'n':
            return byteRange('\n', '\n');
        case 'r':
            return byteRange('\r', '\r');
        case 't':
            return byteRange('\t', '\t');
        default:
            if (std::isalnum(static_cast<unsigned char>(next))) fail("an unknown escape");
            return byteRange(static_cast<unsigned char>(next), static_cast<unsigned char>(next));
        }
    }

    // After a "[", through its "]".
    Bytes byteClass() {
        const bool negated = !atEnd() && peek() == '^';
        if (negated) ++position_;
        Bytes bytes;
        bool first = true;
        while (true) {
            const char next = take();
            if (next == ']' && !first) break;
            first = false;
            if (next == '\\') {
                bytes |= escaped();
                continue;
            }
            if (!atEnd() && peek() == '-' && position_ + 1 < pattern_.size() &&
                pattern_[position_ + 1] != ']') {
                ++position_;
                const char last = take();
                if (static_cast<unsigned char>(last) < static_cast<unsigned char>(next))
                    fail("a reversed range");
                bytes |= byteRange(static_cast<unsigned char>(next), static_cast<unsigned char>(last));
            } else {
                bytes.set(static_cast<unsigned char>(next));
            }
        }
        return negated ? ~bytes : bytes;
    }

    void repeats(Piece& piece) {
        if (atEnd()) return;
        switch (peek()) {
        case '*':
            piece = {piece.node, 0, unbounded};
            break;
        case '+':
            piece = {piece.node, 1, unbounded};
            break;
        case '?':
            piece = {piece.node, 0, 1};
            break;
        case '{': {
            ++position_;
            piece.least = number();
            piece.most = piece.least;
            if (!atEnd() && peek() == ',') {
                ++position_;
                piece.most = !atEnd() && peek() == '}' ? unbounded : number();
            }
            if (take() != '}' || (piece.most != unbounded && piece.most < piece.least))
                fail("a malformed {}");
            return;
        }
        default:
            return;
        }
        ++position_;
    }

    int number() {
        int value = 0;
        bool any = false;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek())) && value < 10000) {
            value = value * 10 + (take() - '0');
            any = true;
        }
        if (!any) fail("a repeat without a count");
        return value;
    }

    std::string_view pattern_;
    std::size_t position_ = 0;
    std::size_t groups_ = 0;
};

// Tries the pattern at one place, each step handing the rest of the match to a continuation, so that a
// later failure backtracks into earlier choices.
class Matcher {
  public:
    using Continuation = std::function<bool(std::size_t)>;

    Matcher(std::string_view text, std::size_t groups) : text_(text), captures_(groups) {}

    bool node(const TextPattern::Node& node, std::size_t position, const Continuation& rest) {
        switch (node.kind) {
        case TextPattern::Node::Kind::bytes:
            return position < text_.size() && node.bytes.test(static_cast<unsigned char>(text_[position])) &&
                   rest(position + 1);
        case TextPattern::Node::Kind::begin:
            return position == 0 && rest(position);
        case TextPattern::Node::Kind::end:
            return position == text_.size() && rest(position);
        case TextPattern::Node::Kind::group:
            for (const auto& alternative : node.alternatives) {
                const bool matched = sequence(alternative, 0, position, [&](std::size_t end) {
                    const auto before = captures_[node.group];
                    captures_[node.group] = std::make_pair(position, end);
                    if (rest(end)) return true;
                    captures_[node.group] = before;
                    return false;
                });
                if (matched) return true;
            }
            return false;
        }
        return false;
    }

    std::vector<std::string> captured() const {
        std::vector<std::string> texts;
        for (const auto& capture : captures_)
            texts.emplace_back(capture ? text_.substr(capture->first, capture->second - capture->first) : "");
        return texts;
    }

  private:
    bool sequence(const Sequence& pieces, std::size_t index, std::size_t position, const Continuation& rest) {
        if (index == pieces.size()) return rest(position);
        return repeat(pieces[index], 0, position,
                      [&](std::size_t next) { return sequence(pieces, index + 1, next, rest); });
    }

    // Greedy: one more time first, then what follows.
    bool repeat(const Piece& piece, int count, std::size_t position, const Continuation& rest) {
        if (piece.most == unbounded || count < piece.most) {
            const bool longer = node(*piece.node, position, [&](std::size_t next) {
                // A step that took nothing would repeat forever.
                if (next == position && count >= piece.least) return false;
                return repeat(piece, count + 1, next, rest);
            });
            if (longer) return true;
        }
        return count >= piece.least && rest(position);
    }

    std::string_view text_;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> captures_;
};

} // namespace

TextPattern::TextPattern(std::string_view pattern) {
    Parser parser(pattern);
    root_ = parser.parseWhole();
    groupCount_ = parser.groupCount();
}

std::optional<std::vector<std::string>> TextPattern::match(std::string_view text) const {
    return matchFrom(text, 0, true);
}

std::optional<std::vector<std::string>> TextPattern::search(std::string_view text) const {
    for (std::size_t start = 0; start <= text.size(); ++start)
        if (auto found = matchFrom(text, start, false)) return found;
    return std::nullopt;
}

std::optional<std::vector<std::string>> TextPattern::matchFrom(std::string_view text, std::size_t start,
                                                               bool whole) const {
    Matcher matcher(text, groupCount_);
    if (!matcher.node(*root_, start, [&](std::size_t end) { return !whole || end == text.size(); }))
        return std::nullopt;
    return matcher.captured();
}
