#include "app/ApplicationResources.h"

#include "foundation/SharedCellNibs.h"
#include "library/HomeScene.h"
#include "onboarding/IntroNibs.h"

void registerApplicationResources() {
    registerHomeScene();
    registerSharedCellNibs();
    registerIntroNibs();
}
