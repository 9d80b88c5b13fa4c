/*
 * Treats text as an address only if it has no space, control character or DEL and libcurl's URL
 * parser accepts it, unknown schemes included.
 */
#include "platform/net/WebAddress.h"

#include "platform/net/CurlHandles.h"

#include <algorithm>

bool isWellFormedAddress(const std::string& text) {
    if (std::any_of(text.begin(), text.end(),
                    [](unsigned char character) { return character <= ' ' || character == 0x7F; }))
        return false;
    CurlURLHandle url(curl_url());
    return url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}
