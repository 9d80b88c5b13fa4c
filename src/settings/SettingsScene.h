#pragma once

// Registers the scene "AudioSettingViewController" of the storyboard "Files": the settings list filling
// the screen, with the screen as its data source and delegate, and the four segmented controls that
// mirror the recording format, kept hidden behind it. Call once at start-up.
void registerSettingsScene();
