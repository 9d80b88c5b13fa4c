#pragma once

#include <curl/curl.h>
#include <memory>

// Owners of libcurl's handles: each frees its handle when it goes, and none can be copied. Used inside the
// HTTP core and the address check (WebAddress) only.

template <class Handle, auto free> struct CurlFree {
    void operator()(Handle* handle) const { free(handle); }
};

using CurlEasyHandle = std::unique_ptr<CURL, CurlFree<CURL, curl_easy_cleanup>>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlFree<CURLM, curl_multi_cleanup>>;
using CurlShareHandle = std::unique_ptr<CURLSH, CurlFree<CURLSH, curl_share_cleanup>>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlFree<curl_slist, curl_slist_free_all>>;
using CurlURLHandle = std::unique_ptr<CURLU, CurlFree<CURLU, curl_url_cleanup>>;
