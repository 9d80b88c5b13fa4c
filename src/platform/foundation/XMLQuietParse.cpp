#include "platform/foundation/XMLQuietParse.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

XMLQuietParse::XMLQuietParse()
    : previousStructuredContext_(xmlStructuredErrorContext), previousStructured_(xmlStructuredError),
      previousGenericContext_(xmlGenericErrorContext), previousGeneric_(xmlGenericError) {
    xmlSetStructuredErrorFunc(this, &XMLQuietParse::structuredError);
    xmlSetGenericErrorFunc(this, &XMLQuietParse::genericError);
}

XMLQuietParse::~XMLQuietParse() {
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

void XMLQuietParse::structuredError(void* context, xmlError* error) {
    if (!context || !error) return;
    if (error->domain == XML_FROM_I18N || error->domain == XML_FROM_IO)
        static_cast<XMLQuietParse*>(context)->unreadableBytes_ = true;
}

void XMLQuietParse::genericError(void* context, const char*, ...) {
    // Only what the parser cannot tell in a structured way comes here: an encoder that failed.
    if (context) static_cast<XMLQuietParse*>(context)->unreadableBytes_ = true;
}
