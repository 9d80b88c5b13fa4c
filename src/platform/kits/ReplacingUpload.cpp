#include "platform/kits/ReplacingUpload.h"

#include "platform/foundation/Console.h"

#include <cstdio>
#include <random>

namespace {

constexpr std::string_view temporaryPrefix = ".quorvane-upload-";
constexpr std::size_t temporaryDigits = 16;

} // namespace

namespace ReplacingUpload {

std::string temporaryName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[temporaryDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(temporaryPrefix) + digits;
}

bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(temporaryPrefix) || name.size() != temporaryPrefix.size() + temporaryDigits)
        return false;
    name.remove_prefix(temporaryPrefix.size());
    return name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Way wayFor(bool serverRenames, bool nameTaken) {
    if (serverRenames) return Way::throughTemporaryName;
    return nameTaken ? Way::refused : Way::directly;
}

Error refusalOverTakenName(const std::string& name) {
    return Error{"the server cannot rename files, so " + name +
                 " there could only be overwritten in place and would be lost if the upload broke off"};
}

void commit(std::shared_ptr<FolderNames> names, std::string temporary, std::string name,
            std::function<void(std::optional<Error>)> then) {
    using Rename = FolderNames::Rename;
    struct Steps {
        std::shared_ptr<FolderNames> names;
        std::string temporary, name, aside;
        std::function<void(std::optional<Error>)> then;
        static void giveUp(const std::shared_ptr<Steps>& steps, std::string why) {
            steps->names->remove(steps->temporary, [steps, why = std::move(why)](bool removed) {
                if (!removed)
                    consoleLog("The upload's temporary file " + steps->temporary + " stays beside " +
                               steps->name);
                steps->then(Error{why});
            });
        }
    };
    auto steps = std::make_shared<Steps>(
        Steps{std::move(names), std::move(temporary), std::move(name), temporaryName(), std::move(then)});
    const std::string refused = "the server refused to rename the uploaded file to " + steps->name;
    steps->names->rename(steps->temporary, steps->name, [steps, refused](Rename onto) {
        if (onto == Rename::done) return steps->then(std::nullopt);
        if (onto == Rename::unsupported)
            return Steps::giveUp(steps, "the server cannot rename the uploaded file to " + steps->name);
        // A server that renames onto no taken name: the file there goes aside until the new one is in place.
        steps->names->rename(steps->name, steps->aside, [steps, refused](Rename away) {
            if (away != Rename::done) return Steps::giveUp(steps, refused);
            steps->names->rename(steps->temporary, steps->name, [steps, refused](Rename onto) {
                if (onto == Rename::done) {
                    return steps->names->remove(steps->aside, [steps](bool removed) {
                        if (!removed) consoleLog("The replaced " + steps->name + " stays as " + steps->aside);
                        steps->then(std::nullopt);
                    });
                }
                steps->names->rename(steps->aside, steps->name, [steps, refused](Rename back) {
                    if (back != Rename::done)
                        consoleLog("The file " + steps->name + " the upload was to replace stays as " +
                                   steps->aside);
                    Steps::giveUp(steps, refused);
                });
            });
        });
    });
}

} // namespace ReplacingUpload
