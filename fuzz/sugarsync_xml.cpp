// Feeds arbitrary bytes to the SugarSync XML layer as a service answer: every query, fold and model
// completes, whatever the bytes, and nothing reads or writes outside its memory. The same bytes, as a text,
// go through the number, date and address readers and into a request body, which must keep its structure.

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SSXMLQueryData.h"
#include "cloud/sugarsync/SugarSyncAlbum.h"
#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncCollectionFile.h"
#include "cloud/sugarsync/SugarSyncContact.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"
#include "cloud/sugarsync/SugarSyncFile.h"
#include "cloud/sugarsync/SugarSyncFileVersion.h"
#include "cloud/sugarsync/SugarSyncFolder.h"
#include "cloud/sugarsync/SugarSyncReceivedShare.h"
#include "cloud/sugarsync/SugarSyncServerURL.h"
#include "cloud/sugarsync/SugarSyncTimestamp.h"
#include "cloud/sugarsync/SugarSyncUser.h"
#include "cloud/sugarsync/SugarSyncWorkspace.h"
#include "cloud/sugarsync/SugarSyncXMLTemplate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const URL service = URL::URLWithString("https://api.sugarsync.com");

template <class Model> void readEach(const Data& answer, const std::string& xpath) {
    for (const SSXMLNodeDictionary& node :
         SSXMLQueryData(answer, xpath).value_or(std::vector<SSXMLNodeDictionary>{}))
        Model::initFromXMLContent(node)->description();
}

void readAnswer(const Data& answer) {
    readEach<SugarSyncUser>(answer, "/user");
    readEach<SugarSyncWorkspace>(answer, "/workspace");
    readEach<SugarSyncAlbum>(answer, "/album");
    readEach<SugarSyncFileVersion>(answer, "/fileVersions/fileVersion");
    readEach<SugarSyncReceivedShare>(answer, "/receivedShares/receivedShare");
    readEach<SugarSyncContact>(answer, "/contact");
    readEach<SugarSyncCollection>(answer, "/collectionContents/collection");
    readEach<SugarSyncCollectionFile>(answer, "/collectionContents/file");
    for (const SSXMLNodeDictionary& node :
         SSXMLQueryData(answer, "/folder").value_or(std::vector<SSXMLNodeDictionary>{}))
        SugarSyncFolder::initFromXMLContent(node)->fillXMLTemplate(*SugarSyncXMLTemplate::updateFolder(),
                                                                   service);
    for (const SSXMLNodeDictionary& node :
         SSXMLQueryData(answer, "/file").value_or(std::vector<SSXMLNodeDictionary>{})) {
        const auto file = SugarSyncFile::initFromXMLContent(node);
        file->fillXMLTemplate(file->image ? *SugarSyncXMLTemplate::updateFileImage()
                                          : *SugarSyncXMLTemplate::updateFile(),
                              service);
    }
    for (const char* xpath : {"/", "//node()", "//@*", "//namespace::*"}) {
        for (const SSXMLNodeDictionary& node :
             SSXMLQueryData(answer, xpath).value_or(std::vector<SSXMLNodeDictionary>{}))
            SSXMLLibUtil::dictionaryFromNodeArray(node);
    }
}

// A body filled with the text never holds more elements than the template has (a parser may drop some of
// them at characters XML cannot carry, but none can be added).
void fillRequest(const std::string& text) {
    const auto body = SugarSyncXMLTemplate::createFile()->fill({text, text});
    const auto root = SSXMLQueryData(dataFromString(body), "/file/*");
    if (root && root->size() > 2) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Data answer(data, data + size);
    readAnswer(answer);
    const std::string text(reinterpret_cast<const char*>(data), size);
    int64FromDecimalText(text);
    dateFromSugarSyncTimestamp(text);
    serverURLFromText(text);
    fillRequest(text);
    return 0;
}
