#include "platform/kits/ReplacingUpload.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/EndingWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/uikit/UIAlertView.h"

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace {

constexpr std::string_view temporaryPrefix = ".quorvane-upload-";
constexpr std::size_t temporaryDigits = 16;
// Aside names tried before the upload gives up.
constexpr int asideNamesTried = 20;

struct RefusingServers {
    std::mutex mutex;
    std::set<std::string> keys;
};

RefusingServers& refusingServers() {
    static RefusingServers servers;
    return servers;
}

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

std::string asideName(const std::string& name, int number) {
    // The extension stays last, so the older copy still opens as what it is; a leading dot is no extension.
    const auto dot = name.rfind('.');
    const std::size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    const std::string label = number <= 1 ? " (older copy)" : " (older copy " + std::to_string(number) + ")";
    return name.substr(0, stemEnd) + label + name.substr(stemEnd);
}

std::optional<Error> refusalOfHolding(Holding holding, const std::string& name) {
    switch (holding) {
    case Holding::nothing:
    case Holding::file:
        return std::nullopt;
    case Holding::folder:
        return Error{"a folder named " + name + " is on the server"};
    case Holding::other:
        break;
    }
    return Error{"something other than a file, named " + name + ", is on the server"};
}

Way wayFor(bool serverRenames, bool nameTaken) {
    if (serverRenames) return Way::throughTemporaryName;
    return nameTaken ? Way::refused : Way::directly;
}

Error refusalOverTakenName(const std::string& name) {
    return Error{"the server cannot rename files, so " + name +
                 " there could only be overwritten in place and would be lost if the upload broke off"};
}

void noteRenamesRefused(const std::string& server) {
    auto& servers = refusingServers();
    const std::lock_guard lock(servers.mutex);
    servers.keys.insert(server);
}

bool renamesRefused(const std::string& server) {
    auto& servers = refusingServers();
    const std::lock_guard lock(servers.mutex);
    return servers.keys.contains(server);
}

void tellUser(const std::string& text) {
    consoleLog(text);
    if (TerminationRequest::requested()) return;
    RunLoop::main().post([text] {
        if (TerminationRequest::requested()) return;
        std::make_shared<UIAlertView>("Upload", text, std::weak_ptr<UIAlertViewDelegate>(), "Ok",
                                      std::vector<std::string>{})
            ->show();
    });
}

void removeMade(std::shared_ptr<FolderNames> names, std::string made, std::string what,
                std::function<void(bool)> then) {
    auto& folder = *names;
    folder.remove(
        made, [names = std::move(names), made, what = std::move(what), then = std::move(then)](bool removed) {
            if (!removed) tellUser("The file " + made + " (" + what + ") stays on the server");
            if (then) then(removed);
        });
}

namespace {

using Rename = FolderNames::Rename;

// One commit's steps; each continuation holds it.
struct Commit : std::enable_shared_from_this<Commit> {
    std::shared_ptr<FolderNames> names;
    std::string temporary, name;
    std::function<void(Ending)> then;
    bool restarted = false;
    // Held from the first rename of the older copy until where it is is known: a device ending meanwhile
    // says where it may be, as the steps may not answer before the end.
    std::unique_ptr<EndingWork::Note> asideNote;

    std::string asideNoteText(const std::string& aside) const {
        return "The upload of " + name +
               " was ended while the file there was moved aside: on the server it is " + name + " or " +
               aside;
    }

    std::string refusedText() const { return "the server refused to rename the uploaded file to " + name; }

    // Ends failed: the temporary file goes (or is named), then the road hears.
    void fail(Error why) {
        removeMade(names, temporary, "the whole upload of " + name,
                   [self = shared_from_this(), why = std::move(why)](bool) {
                       self->then(Ending{why, false});
                   });
    }

    void start() {
        names->look(name, [self = shared_from_this()](Result<Holding> holding) {
            if (!holding) return self->fail(holding.error());
            if (auto refusal = refusalOfHolding(*holding, self->name)) return self->fail(*refusal);
            const bool taken = *holding == Holding::file;
            self->names->rename(self->temporary, self->name, taken, [self, taken](Rename onto) {
                if (onto == Rename::done) return self->then(Ending{});
                if (taken) return self->ontoTakenRefused(onto);
                self->ontoFreeRefused(onto);
            });
        });
    }

    // The name was found free and the rename onto it refused: what is there now tells why.
    void ontoFreeRefused(Rename onto) {
        names->look(name, [self = shared_from_this(), onto](Result<Holding> holding) {
            if (!holding) return self->fail(holding.error());
            if (auto refusal = refusalOfHolding(*holding, self->name)) return self->fail(*refusal);
            if (*holding == Holding::file) return self->ontoTakenRefused(Rename::refused);
            if (onto == Rename::notAllowed || onto == Rename::unsupported)
                return self->then(Ending{std::nullopt, true});
            self->fail(Error{self->refusedText()});
        });
    }

    void ontoTakenRefused(Rename onto) {
        if (onto == Rename::unsupported) return fail(refusalOverTakenName(name));
        // A server that renames onto no taken name: the file there goes aside until the new one is in place.
        moveAside(1);
    }

    void moveAside(int number) {
        if (number > asideNamesTried)
            return fail(Error{"no free name for the older copy of " + name + " was found on the server"});
        const std::string aside = asideName(name, number);
        names->look(aside, [self = shared_from_this(), number, aside](Result<Holding> atAside) {
            if (!atAside) return self->fail(atAside.error());
            if (*atAside != Holding::nothing) return self->moveAside(number + 1);
            // The name is looked at just before it is renamed.
            self->names->look(self->name, [self, number, aside](Result<Holding> atName) {
                if (!atName) return self->fail(atName.error());
                if (auto refusal = refusalOfHolding(*atName, self->name)) return self->fail(*refusal);
                if (*atName == Holding::nothing) {
                    // Gone meanwhile: the rename onto the name is tried once more.
                    if (std::exchange(self->restarted, true)) return self->fail(Error{self->refusedText()});
                    return self->start();
                }
                self->asideNote = std::make_unique<EndingWork::Note>(self->asideNoteText(aside));
                self->names->renameTwo(self->name, aside, self->temporary, self->name,
                                       [self, number, aside](Rename away, Rename onto) {
                                           if (away != Rename::done && TerminationRequest::requested()) {
                                               // Its answer may be what the ending cut off.
                                               tellUser(self->asideNoteText(aside));
                                               self->asideNote.reset();
                                           }
                                           if (away != Rename::done) return self->asideRefused(number, aside);
                                           if (onto == Rename::done) return self->removeOlderCopy(aside);
                                           self->putBack(aside);
                                       });
            });
        });
    }

    void asideRefused(int number, const std::string& aside) {
        names->look(aside, [self = shared_from_this(), number](Result<Holding> atAside) {
            // Taken meanwhile: the next name; else the server renames nothing here.
            if (atAside && *atAside != Holding::nothing) return self->moveAside(number + 1);
            self->fail(Error{self->refusedText()});
        });
    }

    void removeOlderCopy(const std::string& aside) {
        names->look(aside, [self = shared_from_this(), aside](Result<Holding> atAside) {
            const auto told = [self, aside] {
                tellUser("Uploaded " + self->name + "; the file it replaced stays on the server as " + aside);
                self->asideNote.reset();
                self->then(Ending{});
            };
            if (!atAside || *atAside != Holding::file) return told();
            self->names->remove(aside, [self, told](bool removed) {
                if (!removed) return told();
                self->asideNote.reset();
                self->then(Ending{});
            });
        });
    }

    void putBack(const std::string& aside) {
        names->rename(aside, name, false, [self = shared_from_this(), aside](Rename back) {
            if (back == Rename::done) {
                self->asideNote.reset();
                return self->fail(Error{self->refusedText()});
            }
            tellUser("Not uploaded: " + self->name + "; the file that was there is now " + aside +
                     " on the server");
            self->asideNote.reset();
            self->fail(Error{self->refusedText() + "; the file that was there is now " + aside});
        });
    }
};

} // namespace

void commit(std::shared_ptr<FolderNames> names, std::string temporary, std::string name,
            std::function<void(Ending)> then) {
    auto steps = std::make_shared<Commit>();
    steps->names = std::move(names);
    steps->temporary = std::move(temporary);
    steps->name = std::move(name);
    steps->then = std::move(then);
    steps->start();
}

} // namespace ReplacingUpload
