/*
 * Checks describeFTPFailure's mapping from an optional Error to an alert title: known curl codes
 * get their own titles, and anything else falls back to "Server is not Reachable". Two errors
 * without a code, the malformed URL and "cancelled", get different titles, so the description text
 * also plays a part.
 */
#include "cloud/ftp/FTPFailure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

TEST(FTPFailureTest, EachCauseSaysItselfAndTheRestStayUnreachable) {
    const std::vector<std::pair<std::optional<Error>, std::string>> cases = {
        {Error{"Login denied", CURLE_LOGIN_DENIED}, "Login Failed"},
        {Error{"Could not resolve host", CURLE_COULDNT_RESOLVE_HOST}, "Server not Found"},
        {Error{"Couldn't connect to server", CURLE_COULDNT_CONNECT}, "Server is not Reachable"},
        {Error{"Access denied to remote resource", CURLE_REMOTE_ACCESS_DENIED}, "Access Refused"},
        {Error{"RETR response: 550", CURLE_REMOTE_FILE_NOT_FOUND}, "File not Found"},
        {Error{"RETR response: 553", CURLE_FTP_COULDNT_RETR_FILE}, "Access Refused"},
        {Error{"not a well-formed FTP URL"}, "Address not Valid"},
        {Error{"Weird server reply", CURLE_WEIRD_SERVER_REPLY}, "Server is not Reachable"},
        {Error{"cancelled"}, "Server is not Reachable"},
        {std::nullopt, "Server is not Reachable"},
    };
    // On a mismatch, the failure shows the error's description, or "none" for the empty case.
    for (const auto& [error, title] : cases)
        EXPECT_EQ(describeFTPFailure(error).title, title) << (error ? error->localizedDescription : "none");
    // For the URL case the message quotes the error's description after a fixed lead.
    EXPECT_EQ(describeFTPFailure(Error{"not a well-formed FTP URL"}).message,
              "The FTP address cannot be used: not a well-formed FTP URL");
}

} // namespace
