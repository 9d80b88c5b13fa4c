/*
 * Builds the home screen's view hierarchy in code and registers it as the HomeVC scene of the
 * Files storyboard. The factory sizes everything from the main screen's bounds: a full-screen
 * table with the controller as data source and delegate, a record bar 70 points high along the
 * bottom, and a file-operation bar of the same height placed one screen width to the left, off
 * screen. Each button targets a controller action, and the controller's outlets are filled before
 * the scene view is set.
 */
#include "library/HomeScene.h"

#include "library/HomeVC.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"

namespace {

// Shared by both bars, so the operation bar covers the record bar exactly when it is moved onto
// it.
constexpr CGFloat homeBarHeight = 70;

// Operation buttons are made disabled.
std::shared_ptr<UIButton> operationButton(CGRect frame) {
    auto button = std::make_shared<UIButton>(UIButtonType::system, frame);
    button->enabled = false;
    return button;
}

} // namespace

void registerHomeScene() {
    UIStoryboard::registerScene("Files", "HomeVC", [] {
        auto controller = std::make_shared<HomeVC>();
        // Read each time the scene is made, so the layout follows the screen's bounds at that
        // moment.
        const CGRect screen = UIScreen::mainScreen().bounds();
        const CGFloat width = screen.width();
        const CGFloat height = screen.height();

        auto view = std::make_shared<UIView>(screen);
        auto table = std::make_shared<UITableView>(screen, UITableViewStyle::plain);
        // The controller answers for the table, and multiple selection during editing lets edit
        // mode pick several files.
        table->dataSource = controller;
        table->delegate = controller;
        table->allowsMultipleSelectionDuringEditing = true;
        view->addSubview(table);

        // The record bar at the bottom, with the record button (the image "record").
        auto recordingView =
            std::make_shared<UIView>(CGRectMake(0, height - homeBarHeight, width, homeBarHeight));
        // Centred: on a width of 390, x = 165, so the 60-point button spans 165 to 225, 5 points
        // below the bar's top.
        auto recordButton =
            std::make_shared<UIButton>(UIButtonType::custom, CGRectMake(width / 2 - 30, 5, 60, 60));
        recordButton->setImage(UIImage::imageNamed("record"), UIControlStateNormal);
        recordButton->addTarget(controller, &HomeVC::goToRecording,
                                "goToRecording:", UIControlEventTouchUpInside);
        recordingView->addSubview(recordButton);
        // Beside it, the edit switch and the download button (the cloud sheet for a download).
        controller->btn_edit = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(10, 15, 80, 40));
        controller->btn_edit->addTarget(controller, &HomeVC::editing,
                                        "editing:", UIControlEventTouchUpInside);
        // Ten points in from the right edge: x = width − 90 for a button 80 points wide.
        controller->btn_download =
            std::make_shared<UIButton>(UIButtonType::system, CGRectMake(width - 90, 15, 80, 40));
        controller->btn_download->addTarget(controller, &HomeVC::downloadFromCloud,
                                            "downloadFromCloud:", UIControlEventTouchUpInside);
        recordingView->addSubview(controller->btn_edit);
        recordingView->addSubview(controller->btn_download);
        view->addSubview(recordingView);

        // The file-operation bar slides in over the record bar in edit mode; its buttons sit in a group.
        auto fileOperationView =
            std::make_shared<UIView>(CGRectMake(-width, height - homeBarHeight, width, homeBarHeight));
        auto group = std::make_shared<UIView>(CGRectMake(0, 0, width, homeBarHeight));
        // Each operation button takes a third of the width; on a width of 390 they start at 0, 130
        // and 260.
        const CGFloat third = width / 3;
        controller->btn_upload = operationButton(CGRectMake(0, 10, third, 50));
        controller->btn_email = operationButton(CGRectMake(third, 10, third, 50));
        controller->btn_delete = operationButton(CGRectMake(2 * third, 10, third, 50));
        controller->btn_upload->addTarget(controller, &HomeVC::cloudUploadButtonClicked,
                                          "cloudUploadButtonClicked:", UIControlEventTouchUpInside);
        controller->btn_email->addTarget(controller, &HomeVC::emailBtnClicked,
                                         "emailBtnClicked:", UIControlEventTouchUpInside);
        controller->btn_delete->addTarget(controller, &HomeVC::sideDeleteRecording,
                                          "sideDeleteRecording:", UIControlEventTouchUpInside);
        group->addSubview(controller->btn_upload);
        group->addSubview(controller->btn_email);
        group->addSubview(controller->btn_delete);
        fileOperationView->addSubview(group);

        // The outlets are assigned before setSceneView hands the view to the controller.
        controller->tblViewMp3Files = table;
        controller->recordingView = recordingView;
        controller->fileOperationView = fileOperationView;
        controller->setSceneView(view);
        return controller;
    });
}
