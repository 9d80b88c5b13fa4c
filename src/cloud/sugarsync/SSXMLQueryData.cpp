#include "cloud/sugarsync/SSXMLQueryData.h"

#include "platform/foundation/XMLQuietParse.h"

#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>

namespace {

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// Recover mode keeps slightly malformed answers readable; the rest keeps libxml2 off the network, leaves
// entities unexpanded, loads no DTD and stays silent on the console.
constexpr int parseOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void ignoreError(void*, xmlError*) {}

void initialiseLibraryOnce() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

std::string text(const xmlChar* value) {
    return reinterpret_cast<const char*>(value);
}

std::string trimmedContent(const std::string& value) {
    constexpr const char* whiteSpace = " \t\n\r\v\f";
    const auto first = value.find_first_not_of(whiteSpace);
    if (first == std::string::npos) return "";
    return value.substr(first, value.find_last_not_of(whiteSpace) - first + 1);
}

bool carriesContent(xmlElementType type) {
    return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE ||
           type == XML_PI_NODE || type == XML_ENTITY_REF_NODE;
}

bool isReadable(xmlElementType type) {
    return carriesContent(type) || type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE ||
           type == XML_DOCUMENT_NODE;
}

// An entity reference's children are its declaration, shared by every reference: walking them would expand
// the entity once per reference.
bool childrenBelongToNode(xmlElementType type) {
    return type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE || type == XML_DOCUMENT_NODE;
}

} // namespace

std::optional<SSXMLNodeDictionary> SSXMLNodeToDictionary(const _xmlNode* node,
                                                         std::optional<std::string>* parentContent) {
    if (!node || !isReadable(node->type)) return std::nullopt;
    SSXMLNodeDictionary dictionary;
    if (node->name) dictionary.nodeName = text(node->name);

    if (carriesContent(node->type) && node->content) {
        if (parentContent && dictionary.nodeName == "text") {
            const std::string piece = trimmedContent(text(node->content));
            *parentContent = parentContent->has_value() ? **parentContent + piece : piece;
            return std::nullopt;
        }
        dictionary.nodeContent = text(node->content);
    }

    if (node->type == XML_ELEMENT_NODE) {
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            SSXMLAttributeDictionary attributeDictionary;
            if (attribute->name) attributeDictionary.attributeName = text(attribute->name);
            if (attribute->children) {
                if (auto child =
                        SSXMLNodeToDictionary(attribute->children, &attributeDictionary.nodeContent)) {
                    attributeDictionary.attributeContent =
                        std::make_shared<const SSXMLNodeDictionary>(std::move(*child));
                }
            }
            if (!attributeDictionary.empty())
                dictionary.nodeAttributeArray.push_back(std::move(attributeDictionary));
        }
    }

    if (childrenBelongToNode(node->type)) {
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (auto childDictionary = SSXMLNodeToDictionary(child, &dictionary.nodeContent)) {
                dictionary.nodeChildArray.push_back(std::move(*childDictionary));
            }
        }
    }
    return dictionary;
}

std::optional<std::vector<SSXMLNodeDictionary>> SSXMLEvaluateXPath(_xmlDoc* document,
                                                                   const std::string& xpath) {
    if (!document) return std::nullopt;
    initialiseLibraryOnce();
    std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(document));
    if (!context) return std::nullopt;
    context->error = ignoreError;
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context.get()));
    if (!result || result->type != XPATH_NODESET || !result->nodesetval) return std::nullopt;

    std::vector<SSXMLNodeDictionary> dictionaries;
    const xmlNodeSet* nodes = result->nodesetval;
    dictionaries.reserve(static_cast<std::size_t>(nodes->nodeNr));
    for (int index = 0; index < nodes->nodeNr; ++index) {
        if (auto dictionary = SSXMLNodeToDictionary(nodes->nodeTab[index], nullptr)) {
            dictionaries.push_back(std::move(*dictionary));
        }
    }
    return dictionaries;
}

std::optional<std::vector<SSXMLNodeDictionary>> SSXMLQueryData(const Data& responseBytes,
                                                               const std::string& xpath) {
    if (responseBytes.empty() || responseBytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    initialiseLibraryOnce();
    // Bytes that are not text of their declared encoding make the answer unreadable: what recovery would
    // build of them is not what the server meant.
    XMLQuietParse quiet;
    std::unique_ptr<xmlDoc, DocumentFree> document(
        xmlReadMemory(reinterpret_cast<const char*>(responseBytes.data()),
                      static_cast<int>(responseBytes.size()), "", nullptr, parseOptions));
    if (!document || document->intSubset || document->extSubset || quiet.sawUnreadableBytes())
        return std::nullopt;
    return SSXMLEvaluateXPath(document.get(), xpath);
}
