#include "platform/kits/dropbox/DBHeaderArgument.h"

std::string dropboxHeaderArgument(const nlohmann::ordered_json& argument) {
    return argument.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}
