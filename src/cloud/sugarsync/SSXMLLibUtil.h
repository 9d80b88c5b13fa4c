#pragma once

#include "cloud/sugarsync/SSXMLFoldedDictionary.h"
#include "cloud/sugarsync/SSXMLNodeDictionary.h"

// Folds a node dictionary into a dictionary keyed by element name for the models. No state; any thread.
class SSXMLLibUtil {
  public:
    // Despite its name it takes one node dictionary (the one an XPath query selected).
    static SSXMLFoldedDictionary dictionaryFromNodeArray(const SSXMLNodeDictionary& node);
};
