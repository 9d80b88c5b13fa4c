#include "cloud/sugarsync/SugarSyncXMLTemplate.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Precondition.h"
#include "platform/foundation/Shared.h"

#include <libxml/entities.h>
#include <libxml/xmlstring.h>
#include <mutex>
#include <unordered_map>

namespace {

constexpr std::string_view marker = "%@";

std::mutex cacheLock;

std::unordered_map<std::string, std::shared_ptr<const SugarSyncXMLTemplate>>& cache() {
    static Shared<std::unordered_map<std::string, std::shared_ptr<const SugarSyncXMLTemplate>>> templates;
    return *templates;
}

// libxml2 turns &, <, >, " and CR into references; tab and line feed become references as well, so that
// an attribute value keeps them instead of having them normalised to spaces. Other bytes pass unchanged.
// The text is escaped in pieces between NUL bytes, which libxml2 would take as its end.
std::string escapedForXML(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = value.find('\0', start);
        const std::string piece =
            value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        xmlChar* encoded = xmlEncodeSpecialChars(nullptr, reinterpret_cast<const xmlChar*>(piece.c_str()));
        for (const char* character = reinterpret_cast<const char*>(encoded); character && *character;
             ++character) {
            if (*character == '\t')
                escaped += "&#9;";
            else if (*character == '\n')
                escaped += "&#10;";
            else
                escaped.push_back(*character);
        }
        xmlFree(encoded);
        if (end == std::string::npos) return escaped;
        escaped.push_back('\0');
        start = end + 1;
    }
}

} // namespace

std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::templateNamed(const std::string& name) {
    std::lock_guard lock(cacheLock);
    auto& templates = cache();
    if (auto found = templates.find(name); found != templates.end()) return found->second;
    auto loaded = loadTemplateNamed(name);
    templates.emplace(name, loaded);
    return loaded;
}

std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::loadTemplateNamed(const std::string& name) {
    std::optional<std::string> text;
    if (auto path = NSBundle::mainBundle().pathForResource("SugarSync/" + name, "xml")) {
        if (auto contents = readWholeFile(*path);
            contents.ok() && contents->find('\0') == std::string::npos &&
            xmlCheckUTF8(reinterpret_cast<const xmlChar*>(contents->c_str()))) {
            text = std::move(*contents);
        }
    }
    precondition(
        text.has_value(),
        "SugarSyncTemplateNotFoundException: The template named " + name +
            " could not be loaded from the application bundle resources.  Make sure you have a copy files "
            "target in your build to copy the XML templates to your app's resource directory");
    return initWithTemplate(*text, name);
}

std::shared_ptr<const SugarSyncXMLTemplate>
SugarSyncXMLTemplate::initWithTemplate(std::string_view templateText, std::string name) {
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t found = templateText.find(marker); found != std::string_view::npos;
         found = templateText.find(marker, start)) {
        components.emplace_back(templateText.substr(start, found - start));
        start = found + marker.size();
    }
    components.emplace_back(templateText.substr(start));
    return std::shared_ptr<const SugarSyncXMLTemplate>(
        new SugarSyncXMLTemplate(std::move(components), std::move(name)));
}

std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::login() {
    return templateNamed("login");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::accessToken() {
    return templateNamed("accessToken");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::createFolder() {
    return templateNamed("createFolder");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::createFile() {
    return templateNamed("createFile");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::copyFile() {
    return templateNamed("copyFile");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::updateFolder() {
    return templateNamed("updateFolder");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::updateWorkspace() {
    return templateNamed("updateWorkspace");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::updateFile() {
    return templateNamed("updateFile");
}
std::shared_ptr<const SugarSyncXMLTemplate> SugarSyncXMLTemplate::updateFileImage() {
    return templateNamed("updateFileImage");
}

std::string SugarSyncXMLTemplate::fill(const std::vector<std::string>& values) const {
    precondition(values.size() >= markerCount(), "the template " + name_ + " needs " +
                                                     std::to_string(markerCount()) + " values, was given " +
                                                     std::to_string(values.size()));
    std::string body = components_.front();
    for (std::size_t index = 1; index < components_.size(); ++index) {
        body += escapedForXML(values[index - 1]);
        body += components_[index];
    }
    return body;
}
