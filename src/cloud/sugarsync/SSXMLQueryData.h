#pragma once

#include "cloud/sugarsync/SSXMLNodeDictionary.h"
#include "platform/foundation/Data.h"

#include <optional>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

// XPath queries on the service's XML answers, made into node dictionaries. No state; any thread.
//
// Answers are outside input: they are parsed with libxml2 in recover mode, without network access, without
// entity substitution and without loading any DTD, within libxml2's default depth and size limits. An
// answer that declares a document type (where entity bombs live) is refused like one that does not parse.

// One node dictionary per node the expression selects, in document order; an empty list when it selects
// nothing; none when the bytes are empty, do not make a document, carry a document type, or the expression
// cannot be evaluated (or gives no node set). Callers treat none and an empty list alike.
std::optional<std::vector<SSXMLNodeDictionary>> SSXMLQueryData(const Data& responseBytes,
                                                               const std::string& xpath);

// The evaluation step of SSXMLQueryData on a document the caller parsed and still owns.
std::optional<std::vector<SSXMLNodeDictionary>> SSXMLEvaluateXPath(_xmlDoc* document,
                                                                   const std::string& xpath);

// The dictionary of one node. With parentContent given, a text node trims its content, appends it there
// (the parent's "nodeContent", or an attribute's value) and gives none. Elements, attributes, documents,
// text, CDATA, comments, processing instructions and entity references (whose declaration is not walked)
// make dictionaries; nodes of other kinds give none.
std::optional<SSXMLNodeDictionary> SSXMLNodeToDictionary(const _xmlNode* node,
                                                         std::optional<std::string>* parentContent);
