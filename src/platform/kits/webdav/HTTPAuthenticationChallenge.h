#pragma once

#include <map>
#include <string>
#include <vector>

// One challenge of a WWW-Authenticate field (RFC 9110, 11.6.1): its scheme and its parameters. Value type.
struct HTTPAuthenticationChallenge {
    // In lower case: "basic", "digest", ...
    std::string scheme;
    // Names in lower case, values unquoted; a token68 (as in "Negotiate abc==") is not kept.
    std::map<std::string, std::string> parameters;

    // The value of a parameter, or "".
    std::string parameter(const std::string& name) const;

    // Every challenge of the given field values, in order (one field may hold several, separated by
    // commas). Parts that do not read as a challenge or a parameter are skipped.
    static std::vector<HTTPAuthenticationChallenge>
    challengesFromFields(const std::vector<std::string>& values);
};
