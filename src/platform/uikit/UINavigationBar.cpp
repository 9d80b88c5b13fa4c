#include "platform/uikit/UINavigationBar.h"

#include "platform/foundation/Shared.h"

UINavigationBar& UINavigationBar::appearance() {
    static Shared<UINavigationBar> shared;
    return *shared;
}
