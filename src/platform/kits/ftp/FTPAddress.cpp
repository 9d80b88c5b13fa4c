#include "platform/kits/ftp/FTPAddress.h"

#include "platform/kits/ftp/FTPLocation.h"
#include "platform/kits/ftp/ListingTokens.h"

#include <string_view>

namespace {

int ftpHexValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

bool isURLCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') ||
           std::string_view("-._~!$&'()*+,;=:@/%[]").find(character) != std::string_view::npos;
}

// Every "%" begins a two-digit escape; brackets stand only around an IPv6 host; no ";" stands in the path.
bool isWellFormed(std::string_view authority, std::string_view path) {
    const std::string_view whole[] = {authority, path};
    for (std::string_view part : whole) {
        for (std::size_t index = 0; index < part.size(); ++index) {
            const char character = part[index];
            if (!isURLCharacter(character)) return false;
            if (character == '%' && (index + 2 >= part.size() || ftpHexValue(part[index + 1]) < 0 ||
                                     ftpHexValue(part[index + 2]) < 0))
                return false;
            if ((character == '[' || character == ']') && part.data() == path.data()) return false;
            // libcurl reads ";type=X" anywhere in an FTP path and cuts the path there.
            if (character == ';' && part.data() == path.data()) return false;
        }
    }
    return true;
}

} // namespace

bool FTPAddress::holdsUserInformation(std::string_view address) {
    const auto separator = address.find("://");
    const std::size_t authorityStart = separator == std::string_view::npos ? 0 : separator + 3;
    const std::size_t pathStart = std::min(address.find('/', authorityStart), address.size());
    return address.substr(authorityStart, pathStart - authorityStart).find('@') != std::string_view::npos;
}

Result<FTPAddress> FTPAddress::fromURL(const URL& url) {
    const std::string text = url.absoluteString();
    const auto separator = text.find("://");
    if (separator == std::string::npos ||
        !equalsIgnoringCase(std::string_view(text).substr(0, separator), "ftp"))
        return Error{"not an FTP URL"};
    const std::size_t authorityStart = separator + 3;
    const std::size_t pathStart = std::min(text.find('/', authorityStart), text.size());
    const std::string authority = text.substr(authorityStart, pathStart - authorityStart);
    // Said without the rest of the URL, which would show the credentials it holds.
    if (holdsUserInformation(text)) return Error{"an FTP URL may not hold user information"};
    const std::string path = pathStart == text.size() ? "/" : text.substr(pathStart);
    if (authority.empty() || authority.front() == ':') return Error{"an FTP URL names no host"};
    if (!isWellFormed(authority, path)) return Error{"not a well-formed FTP URL"};
    return FTPAddress(text.substr(0, pathStart), path);
}

Result<std::string> FTPAddress::commandArgument() const {
    std::string_view escaped = path_;
    escaped.remove_prefix(1);
    if (!escaped.empty() && escaped.back() == '/') escaped.remove_suffix(1);
    if (escaped.empty()) return Error{"the login folder itself cannot be made or removed"};
    std::string argument;
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        if (escaped[index] == '%') {
            argument.push_back(
                static_cast<char>(ftpHexValue(escaped[index + 1]) * 16 + ftpHexValue(escaped[index + 2])));
            index += 2;
        } else {
            argument.push_back(escaped[index]);
        }
    }
    if (holdsLineBreakOrNul(argument)) return Error{"an FTP path may not hold a line break or NUL"};
    return argument;
}
