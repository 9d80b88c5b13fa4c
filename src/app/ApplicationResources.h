#pragma once

// The application's storyboard scenes and nibs, registered once before the application starts (the
// device does it in main; tests that start the application do it too). Safe to call again.
void registerApplicationResources();
