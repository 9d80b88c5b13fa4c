#include "cloud/box/BoxNetViewController.h"

#include "platform/uikit/UIStoryboard.h"

void registerBoxNetScene() {
    UIStoryboard::registerScene("BoxNetSB", "BoxNetViewController",
                                [] { return std::make_shared<BoxNetViewController>(); });
}
