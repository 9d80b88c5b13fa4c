#include "platform/kits/ftp/CFURLDestroyResource.h"

#include "platform/foundation/Console.h"
#include "platform/kits/ftp/FTPAddress.h"
#include "platform/kits/ftp/FTPRequest.h"

bool CFURLDestroyResource(const URL& url, const FTPCredentials& credentials) {
    const auto fail = [](const Error& error) {
        consoleLog("FTP delete failed: " + error.localizedDescription);
        return false;
    };
    const auto address = FTPAddress::fromURL(url);
    if (!address) return fail(address.error());
    const auto target = address->commandArgument();
    if (!target) return fail(target.error());
    auto request = makeFTPRequest(address->loginFolderURLText(), credentials);
    if (!request) return fail(request.error());
    (*request)->setCommandsAfterLogin({(address->namesFolder() ? "RMD " : "DELE ") + *target});
    curl_easy_setopt((*request)->get(), CURLOPT_NOBODY, 1L);
    const CURLcode outcome = curl_easy_perform((*request)->get());
    if (outcome != CURLE_OK) return fail((*request)->errorFor(outcome));
    return true;
}
