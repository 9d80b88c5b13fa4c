#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A Box user as the service describes it (GET /2.0/users/me). Value type.
struct BOXUser {
    std::string modelID;
    std::string name;
    std::string login;

    // The user of a service answer: "id" a string of digits, "name" and "login" strings when present; none
    // for anything else.
    static std::optional<BOXUser> fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};
