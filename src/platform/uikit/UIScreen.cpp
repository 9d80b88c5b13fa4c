#include "platform/uikit/UIScreen.h"

#include "platform/foundation/Shared.h"

UIScreen& UIScreen::mainScreen() {
    static Shared<UIScreen> screen;
    return *screen;
}
