#include "cloud/sugarsync/SSXMLLibUtil.h"

namespace {

// Attribute name to value; an attribute without a value has no entry.
SSXMLFoldedDictionary::Attributes attributesOf(const SSXMLNodeDictionary& node) {
    SSXMLFoldedDictionary::Attributes attributes;
    for (const SSXMLAttributeDictionary& attribute : node.nodeAttributeArray) {
        if (attribute.attributeName && attribute.nodeContent)
            attributes[*attribute.attributeName] = *attribute.nodeContent;
    }
    return attributes;
}

} // namespace

SSXMLFoldedDictionary SSXMLLibUtil::dictionaryFromNodeArray(const SSXMLNodeDictionary& node) {
    SSXMLFoldedDictionary folded;
    if (!node.nodeAttributeArray.empty()) folded.setValue("$attributes", attributesOf(node));
    for (const SSXMLNodeDictionary& child : node.nodeChildArray) {
        if (!child.nodeName) continue;
        const std::string& name = *child.nodeName;
        if (!child.nodeAttributeArray.empty()) folded.setValue(name + "$attributes", attributesOf(child));
        if (!child.nodeChildArray.empty()) {
            folded.setValue(name,
                            std::make_shared<const SSXMLFoldedDictionary>(dictionaryFromNodeArray(child)));
        } else if (child.nodeContent) {
            folded.setValue(name, *child.nodeContent);
        }
    }
    return folded;
}
