#include "app/ApplicationResources.h"

#include "cloud/box/BoxNetScene.h"
#include "cloud/drive/FileListingNib.h"
#include "cloud/drive/GoogleDriveListingNib.h"
#include "cloud/dropbox/DropBoxFilesNib.h"
#include "cloud/ftp/FTPScreenNibs.h"
#include "cloud/onedrive/ODXItemCollectionNib.h"
#include "cloud/webdav/WebDavNibs.h"
#include "library/CloudSheetScene.h"
#include "library/HomeScene.h"
#include "onboarding/IntroNibs.h"
#include "player/PlayerScene.h"
#include "recording/RecordingScene.h"
#include "settings/SettingsScene.h"
#include "shared/SharedCellNibs.h"

void registerApplicationResources() {
    registerHomeScene();
    registerCloudSheetScene();
    registerBoxNetScene();
    registerODXItemCollectionNib();
    registerDropBoxFilesNib();
    registerFTPScreenNibs();
    registerGoogleDriveListingNib();
    registerFileListingNib();
    registerSharedCellNibs();
    registerIntroNibs();
    registerRecordingScene();
    registerPlayerScene();
    registerWebDavNibs();
    registerSettingsScene();
}
