#include "cloud/box/BoxNetScene.h"

#include "cloud/box/BoxNetViewController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"

void registerBoxNetScene() {
    UIStoryboard::registerScene("BoxNetSB", "BoxNetViewController", [] {
        auto controller = std::make_shared<BoxNetViewController>();
        const CGRect bounds = UIScreen::mainScreen().bounds();
        auto view = std::make_shared<UIView>(bounds);
        auto table = std::make_shared<UITableView>(bounds);
        table->accessibilityIdentifier = "box.table";
        table->dataSource = controller;
        table->delegate = controller;
        view->addSubview(table);
        controller->tableView = table;
        controller->setSceneView(view);
        return controller;
    });
}
