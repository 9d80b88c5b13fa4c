#pragma once

#include "platform/foundation/Result.h"

#include <curl/curl.h>
#include <memory>

// The one owner of libcurl's handles: each alias frees its handle when it goes, and none can be copied.
// The HTTP core, the address check (WebAddress) and the FTP kit's transfers (CurlEasy) hold their handles
// through these, after startCurl.

template <class Handle, auto free> struct CurlFree {
    void operator()(Handle* handle) const { free(handle); }
};

using CurlEasyHandle = std::unique_ptr<CURL, CurlFree<CURL, curl_easy_cleanup>>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlFree<CURLM, curl_multi_cleanup>>;
using CurlShareHandle = std::unique_ptr<CURLSH, CurlFree<CURLSH, curl_share_cleanup>>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlFree<curl_slist, curl_slist_free_all>>;
using CurlURLHandle = std::unique_ptr<CURLU, CurlFree<CURLU, curl_url_cleanup>>;

// Sets libcurl up for the process, once, before the first easy or multi handle, as libcurl asks; every
// later call answers what the first found. Any thread.
Result<void> startCurl();
