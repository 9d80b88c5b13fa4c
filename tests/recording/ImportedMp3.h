#pragma once

#include <string>

// An MP3 file made by the lame command line from a signal (an ffmpeg expression of t, full scale 1), as an
// import from elsewhere would be; the path back. The test fails when lame or ffmpeg does.
std::string makeImportedMp3(const std::string& path, int sampleRate, int channels,
                            const std::string& lameOptions, const std::string& signal = "0.3*sin(2*PI*330*t)",
                            double seconds = 3);

// The same with a VBRI header in its first frame instead of lame's Info/Xing header (lameOptions must keep
// that header), as the Fraunhofer encoders write it; the path back.
std::string makeImportedVbriMp3(const std::string& path, int sampleRate, int channels,
                                const std::string& lameOptions, double seconds = 3);

// The same with lame's Xing/Info header kept and its LAME extension gone, as other encoders write it.
std::string makeImportedPlainXingMp3(const std::string& path, int sampleRate, int channels,
                                     const std::string& lameOptions, double seconds = 3);
