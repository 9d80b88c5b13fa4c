#include "app/ApplicationResources.h"

#include "cloud/box/BoxNetViewController.h"
#include "cloud/ftp/FTPScreenNibs.h"
#include "cloud/onedrive/ODXItemCollectionNib.h"
#include "foundation/SharedCellNibs.h"
#include "library/CloudSheetScene.h"
#include "library/HomeScene.h"
#include "onboarding/IntroNibs.h"
#include "player/PlayerScene.h"
#include "recording/RecordingScene.h"
#include "settings/SettingsScene.h"

void registerApplicationResources() {
    registerHomeScene();
    registerCloudSheetScene();
    registerBoxNetScene();
    registerODXItemCollectionNib();
    registerFTPScreenNibs();
    registerSharedCellNibs();
    registerIntroNibs();
    registerRecordingScene();
    registerPlayerScene();
    registerSettingsScene();
}
