#pragma once

// Registers the scene "RecordingVC" of the storyboard "Files": file name, clock, live waveform, ruler
// strip, the rotating rings around the record button, the stop button and their captions, with the
// outlets and the two buttons' actions wired. Call once at start-up.
void registerRecordingScene();
