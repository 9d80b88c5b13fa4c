#include "cloud/sugarsync/SugarSyncFile.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"
#include "cloud/sugarsync/SugarSyncResourceURL.h"

namespace {

std::optional<SugarSyncFileImage> imageFrom(const SSXMLFoldedDictionary& folded) {
    const SSXMLFoldedDictionary* image = folded.dictionary("image");
    if (!image) return std::nullopt;
    return SugarSyncFileImage::initWithHeight(int32Field(*image, "height"), int32Field(*image, "width"),
                                              int32Field(*image, "rotation"));
}

std::string trueOrFalse(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::shared_ptr<SugarSyncFile> SugarSyncFile::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncFile>(new SugarSyncFile(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncFile::SugarSyncFile(const SSXMLFoldedDictionary& folded)
    : publicLinkEnabled(booleanAttribute(folded, "publicLink", "enabled")),
      presentOnServer(booleanField(folded, "presentOnServer")), displayName(textField(folded, "displayName")),
      parent(urlField(folded, "parent")), mediaType(textField(folded, "mediaType")),
      dsid(textField(folded, "dsid")), size(int64Field(folded, "size")),
      lastModified(textField(folded, "lastModified")), timeCreated(textField(folded, "timeCreated")),
      fileData(urlField(folded, "fileData")), versions(urlField(folded, "versions")),
      publicLink(urlField(folded, "publicLink")), image(imageFrom(folded)) {}

URL SugarSyncFile::resourceURL(const URL& serviceAddress) const {
    return resourceURLForDsid(serviceAddress, "file", dsid.value_or(""));
}

std::string SugarSyncFile::fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate,
                                           const URL& serviceAddress) const {
    const std::string resource = resourceURL(serviceAddress).absoluteString();
    std::vector<std::string> values{displayName.value_or(""),
                                    dsid.value_or(""),
                                    timeCreated.value_or(""),
                                    parent ? parent->absoluteString() : "",
                                    std::to_string(size),
                                    lastModified.value_or(""),
                                    mediaType.value_or(""),
                                    trueOrFalse(presentOnServer),
                                    resource,
                                    resource,
                                    trueOrFalse(publicLinkEnabled)};
    if (image) {
        values.push_back(std::to_string(image->height));
        values.push_back(std::to_string(image->width));
        values.push_back(std::to_string(image->rotation));
    }
    return xmlTemplate.fill(values);
}

std::string SugarSyncFile::description() const {
    std::string text =
        "SugarSyncFile\n==============\ndisplayName :" + describedValue(displayName) +
        "\ndsid        :" + describedValue(dsid) + "\nparent      :" + describedValue(parent) +
        "\nmediaType   :" + describedValue(mediaType) + "\nsize        :" + std::to_string(size) +
        "\ntimeCreated :" + describedValue(timeCreated) + "\nlastModified:" + describedValue(lastModified) +
        "\nfileData    :" + describedValue(fileData) + "\nversions    :" + describedValue(versions) +
        "\nonServer    :" + yesOrNo(presentOnServer) + "\nisPublic    :" + yesOrNo(publicLinkEnabled) +
        "\npublicLink  :" + describedValue(publicLink) + "\n";
    if (image) {
        text += "image       :height:" + std::to_string(image->height) +
                " width:" + std::to_string(image->width) + " rotation:" + std::to_string(image->rotation) +
                "\n";
    }
    return text + "==============";
}
