#include "cloud/sugarsync/SSXMLFoldedDictionary.h"

std::optional<std::string> SSXMLFoldedDictionary::text(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* value = std::get_if<std::string>(&found->second)) return *value;
    return std::nullopt;
}

const SSXMLFoldedDictionary* SSXMLFoldedDictionary::dictionary(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return nullptr;
    const auto* value = std::get_if<std::shared_ptr<const SSXMLFoldedDictionary>>(&found->second);
    return value ? value->get() : nullptr;
}

const SSXMLFoldedDictionary::Attributes*
SSXMLFoldedDictionary::attributes(const std::string& elementName) const {
    const auto found = values_.find(elementName + "$attributes");
    if (found == values_.end()) return nullptr;
    return std::get_if<Attributes>(&found->second);
}

std::optional<std::string> SSXMLFoldedDictionary::attribute(const std::string& elementName,
                                                            const std::string& attributeName) const {
    const Attributes* found = attributes(elementName);
    if (!found) return std::nullopt;
    const auto value = found->find(attributeName);
    if (value == found->end()) return std::nullopt;
    return value->second;
}
