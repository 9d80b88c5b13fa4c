#pragma once

// Registers the scene "HomeVC" of the storyboard "Files": the table, the record bar and the bar of
// file-operation buttons, with the outlets wired. Call once at start-up.
void registerHomeScene();
