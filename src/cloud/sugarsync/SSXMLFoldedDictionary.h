#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// One node of an answer folded by element name, as SSXMLLibUtil makes it. Under a child's name: its text
// when it has no element children, else its own folded dictionary. Under the child's name followed by
// "$attributes": its attributes (name to value); under "$attributes" alone: the node's own. Empty elements
// have no entry, and a later child of one name replaces an earlier one, so lists of like elements are read
// with XPath, never through the fold.
class SSXMLFoldedDictionary {
  public:
    using Attributes = std::map<std::string, std::string>;
    using Value = std::variant<std::string, Attributes, std::shared_ptr<const SSXMLFoldedDictionary>>;

    void setValue(const std::string& key, Value value) { values_.insert_or_assign(key, std::move(value)); }
    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    std::size_t count() const { return values_.size(); }

    // The text under key; none when the key is absent or holds a dictionary.
    std::optional<std::string> text(const std::string& key) const;
    // The folded dictionary under key; null when the key is absent or holds text.
    const SSXMLFoldedDictionary* dictionary(const std::string& key) const;
    // The attributes of the child element of that name, or with "" the node's own; null when absent.
    const Attributes* attributes(const std::string& elementName) const;
    // One attribute's value, as attributes() finds it; none when absent.
    std::optional<std::string> attribute(const std::string& elementName,
                                         const std::string& attributeName) const;

  private:
    std::map<std::string, Value> values_;
};
