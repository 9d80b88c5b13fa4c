#pragma once

#include "platform/uikit/UIViewController.h"

// The SugarSync sign-in form, made with its plain initializer; the form itself comes with the SugarSync
// screens.
class SugarsyncLoginVC : public UIViewController {
  public:
    SugarsyncLoginVC() : UIViewController("SugarsyncLoginVC") {}
};
