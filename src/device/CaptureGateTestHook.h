#pragma once

#include "platform/audio/AudioCaptureSource.h"

// A hook a test sets in the environment to count out how much the microphone captures; unset, it does
// nothing.
//
// QUORVANE_TEST_CAPTURE_GATE=FIFO: every source the recorder opens holds each read of the microphone until
// it takes a byte from the FIFO, or until the queue pauses or stops (which lets the read under way go on),
// and reads freely once every writer has closed the FIFO. A test that holds the FIFO open so has a pause
// land after at most as many reads (of 10 ms each) as it wrote bytes, plus one, however slow the machine.
AudioCaptureSourceFactory gatedForTestIfAsked(AudioCaptureSourceFactory factory);
