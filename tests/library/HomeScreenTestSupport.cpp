#include "library/HomeScreenTestSupport.h"

#include "app/AppDelegate.h"
#include "shared/AppServices.h"

#include "cloud/box/BoxNetScene.h"
#include "cloud/dropbox/DropBoxFilesNib.h"
#include "cloud/onedrive/ODXItemCollectionNib.h"
#include "library/CloudSheetScene.h"
#include "library/HomeScene.h"
#include "platform/kits/ICloud.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerScene.h"
#include "shared/DocumentsLayout.h"
#include "shared/SharedCellNibs.h"
#include "support/ICloudTestSupport.h"

void HomeScreenTest::SetUp() {
    DataFolderTest::SetUp();
    static const bool registered = [] {
        registerHomeScene();
        registerCloudSheetScene();
        registerBoxNetScene();
        registerODXItemCollectionNib();
        registerDropBoxFilesNib();
        registerSharedCellNibs();
        registerPlayerScene();
        return true;
    }();
    (void)registered;
    // The list of deleted files and the folder handed to a cloud screen live on the application's delegate.
    delegate = std::make_shared<AppDelegate>();
    setAppServices(delegate);
}

void HomeScreenTest::TearDown() {
    // The kit works in the order of the calls: once this fetch has answered, everything before it is done.
    (void)fetchDocument(ICloud::sharedCloud(), "none");
    resetAppServices();
}

std::shared_ptr<HomeVC> HomeScreenTest::show(Screen screen) {
    home = std::dynamic_pointer_cast<HomeVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC"));
    if (screen == Screen::trash) {
        home->isDeletedFolder = true;
        home->currentPath = deletedFolderPath();
    }
    driver.show(home, ScreenDriver::Wrapping::navigationController);
    navigation = home->navigationController();
    return home;
}

std::string HomeScreenTest::titleOfRow(int row, int section) {
    auto cell = driver.readRow(*home->tblViewMp3Files, IndexPath{row, section});
    return cell ? cell->textLabel()->text : "";
}

std::string HomeScreenTest::detailOfRow(int row, int section) {
    auto cell = driver.readRow(*home->tblViewMp3Files, IndexPath{row, section});
    return cell ? cell->detailTextLabel()->text : "";
}

std::vector<std::string> HomeScreenTest::titlesOfSection(int section) {
    std::vector<std::string> titles;
    for (int row = 0; row < home->tblViewMp3Files->numberOfRowsInSection(section); ++row) {
        titles.push_back(titleOfRow(row, section));
    }
    return titles;
}

std::string HomeScreenTest::headerText(int section) {
    auto header = home->tblViewMp3Files->headerViewForSection(section);
    if (!header) return "";
    auto texts = labelTexts(*header);
    return texts.empty() ? "" : texts.front();
}

std::shared_ptr<UIButton> HomeScreenTest::moreButtonOfRow(int row, int section) {
    auto cell = driver.readRow(*home->tblViewMp3Files, IndexPath{row, section});
    return cell ? std::dynamic_pointer_cast<UIButton>(cell->accessoryView) : nullptr;
}

std::vector<std::string> HomeScreenTest::emptyStateTexts() {
    auto background = home->tblViewMp3Files->backgroundView;
    return background ? labelTexts(*background) : std::vector<std::string>{};
}

void HomeScreenTest::search(const std::string& text) {
    home->searchController->setActive(true);
    home->searchController->searchBar()->typeText(text);
    driver.settle();
}

std::vector<std::string> labelTexts(const UIView& view) {
    std::vector<std::string> texts;
    if (auto label = dynamic_cast<const UILabel*>(&view)) texts.push_back(label->text);
    for (const auto& subview : view.subviews()) {
        auto inner = labelTexts(*subview);
        texts.insert(texts.end(), inner.begin(), inner.end());
    }
    return texts;
}
