#include "platform/kits/drive/DriveQuery.h"

std::string driveQueryLiteral(std::string_view text) {
    std::string literal = "'";
    for (char character : text) {
        if (character == '\\' || character == '\'') literal.push_back('\\');
        literal.push_back(character);
    }
    literal.push_back('\'');
    return literal;
}
