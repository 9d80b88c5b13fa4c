#pragma once

// Interleaved signed 16-bit PCM at a sample rate and channel count.
struct PCMFormat {
    int sampleRate = 0;
    int channels = 0;
};
