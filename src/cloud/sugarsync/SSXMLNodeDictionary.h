#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SSXMLNodeDictionary;

// One attribute of a node: its name, its value trimmed of white space at both ends (absent when the
// attribute has none) and, in the rare case that the attribute's first child is not text, that child.
struct SSXMLAttributeDictionary {
    std::optional<std::string> attributeName;
    std::optional<std::string> nodeContent;
    std::shared_ptr<const SSXMLNodeDictionary> attributeContent;

    bool empty() const { return !attributeName && !nodeContent && !attributeContent; }
};

// What SSXMLNodeToDictionary makes of one node of an answer. Every part is optional: an absent name or
// content is none, an absent list is empty.
struct SSXMLNodeDictionary {
    std::optional<std::string> nodeName;
    // A text-bearing node's own content; for an element, its text children each trimmed and joined
    // (white space between child elements therefore gives "").
    std::optional<std::string> nodeContent;
    // Attributes in document order.
    std::vector<SSXMLAttributeDictionary> nodeAttributeArray;
    // Child nodes that are not folded text, in document order.
    std::vector<SSXMLNodeDictionary> nodeChildArray;
};
