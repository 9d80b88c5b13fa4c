#include "platform/net/CurlHandles.h"

#include <string>

Result<void> startCurl() {
    // A function-local static: the first caller sets libcurl up while the others wait for it.
    static const CURLcode setUp = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (setUp != CURLE_OK) return Error{std::string("libcurl cannot start: ") + curl_easy_strerror(setUp)};
    return {};
}
