#include "platform/uikit/UINavigationBar.h"

UINavigationBar& UINavigationBar::appearance() {
    static const auto shared = std::make_shared<UINavigationBar>();
    return *shared;
}
