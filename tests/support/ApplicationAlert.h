#pragma once

#include "platform/uikit/UIAlertController.h"

#include <memory>

// The alert presented in the launched application's window, where alerts shown "over whatever is on top"
// appear, for tests that show their screen in a window of their own beside it; none when there is none.
std::shared_ptr<UIAlertController> applicationAlert();
