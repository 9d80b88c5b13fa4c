#pragma once

#include <cstdint>
#include <vector>

// Measures of one channel of interleaved 16-bit sound over a stretch of it (seconds from its start).
// Both fail the test when the stretch does not lie inside the sound.

// The strongest frequency, in Hz, to a fraction of the spectrum's bin width (Hann window, FFT with the
// platform's own real FFT, the peak's neighbours interpolated).
double dominantFrequency(const std::vector<std::int16_t>& samples, int channels, int sampleRate,
                         double fromSeconds, double seconds);

// The root-mean-square level in dB below full scale; -200 for digital silence.
double levelDecibels(const std::vector<std::int16_t>& samples, int channels, int sampleRate,
                     double fromSeconds, double seconds);
