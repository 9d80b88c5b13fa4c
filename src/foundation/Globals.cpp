#include "foundation/Globals.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

const std::string& documentsPath() {
    static const std::string path = [] {
        auto urls = NSFileManager::defaultManager().URLsForDirectory(SearchPathDirectory::documentDirectory);
        return urls.empty() ? std::string() : urls.front().path();
    }();
    return path;
}

const std::string& deletedFolderPath() {
    static const std::string path = NSFileManager::defaultManager()
                                        .URLsForDirectory(SearchPathDirectory::documentDirectory)
                                        .front()
                                        .URLByAppendingPathComponent("Deleted")
                                        .path();
    return path;
}

bool isPad() {
    static const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    return pad;
}

bool isPhone() {
    static const bool phone = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    return phone;
}

double screenWidth() {
    static const double width = UIScreen::mainScreen().bounds().width();
    return width;
}
