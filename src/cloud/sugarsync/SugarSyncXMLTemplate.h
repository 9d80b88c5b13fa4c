#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A request body of the SugarSync service with "%@" markers, read from resources/SugarSync/NAME.xml.
//
// Protocol: ask for a template by name (templateNamed or one of the nine shortcuts), then fill it with
// exactly as many values as it has markers, in the order its caller documents. Templates are immutable
// and live for the whole process; the class-wide cache reads each resource at most once, under a
// class-wide lock, so any thread may ask. A missing or non-UTF-8 resource is a packaging error that stops
// the program ("SugarSyncTemplateNotFoundException").
class SugarSyncXMLTemplate {
  public:
    // The cached template of that name, read from the resources on first use.
    static std::shared_ptr<const SugarSyncXMLTemplate> templateNamed(const std::string& name);
    // Reads the resource anew, without the cache.
    static std::shared_ptr<const SugarSyncXMLTemplate> loadTemplateNamed(const std::string& name);
    // Splits the text at every "%@"; N markers give N + 1 pieces.
    static std::shared_ptr<const SugarSyncXMLTemplate> initWithTemplate(std::string_view templateText,
                                                                        std::string name);

    // user name, password, application id, access key id, private access key
    static std::shared_ptr<const SugarSyncXMLTemplate> login();
    // access key id, private access key, refresh token (its URL text)
    static std::shared_ptr<const SugarSyncXMLTemplate> accessToken();
    // display name
    static std::shared_ptr<const SugarSyncXMLTemplate> createFolder();
    // display name, media type
    static std::shared_ptr<const SugarSyncXMLTemplate> createFile();
    // source file URL text, name of the copy
    static std::shared_ptr<const SugarSyncXMLTemplate> copyFile();
    // display name, dsid, time created, parent ("" for none), resource URL three times
    static std::shared_ptr<const SugarSyncXMLTemplate> updateFolder();
    // display name, dsid, time created, resource URL three times
    static std::shared_ptr<const SugarSyncXMLTemplate> updateWorkspace();
    // display name, dsid, time created, parent, size, last modified, media type, present on server
    // ("true"/"false"), resource URL twice, public link enabled ("true"/"false")
    static std::shared_ptr<const SugarSyncXMLTemplate> updateFile();
    // the eleven values of updateFile, then image height, width and rotation
    static std::shared_ptr<const SugarSyncXMLTemplate> updateFileImage();

    const std::string& name() const { return name_; }
    const std::vector<std::string>& components() const { return components_; }
    std::size_t markerCount() const { return components_.size() - 1; }

    // The body: piece 0, then each value followed by the next piece. Every value is escaped for XML, so
    // it arrives as the same text in element content and in attribute values and cannot change the
    // request's structure. Values beyond the markers are not used; fewer values than markers is a
    // programming error that stops the program.
    std::string fill(const std::vector<std::string>& values) const;

  private:
    SugarSyncXMLTemplate(std::vector<std::string> components, std::string name)
        : components_(std::move(components)), name_(std::move(name)) {}

    std::vector<std::string> components_;
    std::string name_;
};
