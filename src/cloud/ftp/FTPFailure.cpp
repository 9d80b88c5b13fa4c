#include "cloud/ftp/FTPFailure.h"

#include <curl/curl.h>

FTPFailure describeFTPFailure(const std::optional<Error>& streamError) {
    const FTPFailure unreachable{"Server is not Reachable",
                                 "FTP server is not reachable, please check FTP credentials"};
    if (!streamError) return unreachable;
    // The address is refused before any connection (FTPAddress names what is wrong with it).
    const std::string& text = streamError->localizedDescription;
    if (streamError->code == 0 &&
        (text.find("FTP URL") != std::string::npos || text.find("FTP path") != std::string::npos))
        return {"Address not Valid", "The FTP address cannot be used: " + text};
    switch (streamError->code) {
    case CURLE_LOGIN_DENIED:
        return {"Login Failed", "The FTP server refused the user name or password"};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {"Server not Found", "No server has that name"};
    case CURLE_COULDNT_CONNECT:
        return {"Server is not Reachable", "No FTP server answers at that address and port"};
    case CURLE_OPERATION_TIMEDOUT:
        return {"Server is not Reachable", "The FTP server did not answer in time"};
    case CURLE_REMOTE_FILE_NOT_FOUND:
        // libcurl's reading of a 550 to RETR or SIZE: most often the file is not there (any more).
        return {"File not Found", "The FTP server has no such file, or will not send it"};
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return {"Access Refused", "The FTP server refused this folder or file"};
    default:
        return unreachable;
    }
}
