#pragma once

// Registers the scene "CloudSheetVC" of the storyboard "Files": the caption, the picture, one button per
// service (tagged as CloudSheetVC::Tag) and the cancel button. Call once at start-up.
void registerCloudSheetScene();
