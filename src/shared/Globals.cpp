/*
 * The idiom and the screen width are cached in function-local statics, which are set up once, with
 * thread-safe initialisation, on the first call.
 */
#include "shared/Globals.h"

#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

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
