#include "app/ApplicationResources.h"

#include "foundation/SharedCellNibs.h"
#include "library/HomeScene.h"
#include "onboarding/IntroNibs.h"
#include "player/PlayerScene.h"
#include "recording/RecordingScene.h"

void registerApplicationResources() {
    registerHomeScene();
    registerSharedCellNibs();
    registerIntroNibs();
    registerRecordingScene();
    registerPlayerScene();
}
