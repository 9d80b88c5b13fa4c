#pragma once

#include <memory>
#include <string>

class UINavigationController;

// How long Continue Rec took on a file: to the recording screen shown, and on to recording under way.
struct ContinueTimes {
    double toScreen = 0;
    double toRecording = 0;
};

// Continue Rec on the file at path, as the home screen opens it (made from the storyboard, loaded, pushed
// on the navigation of showRecordingNavigation), until capture runs; then cancelled, which puts the file
// back. False when the continuation did not begin.
bool continueOnce(UINavigationController& navigation, const std::string& path, ContinueTimes& times);
