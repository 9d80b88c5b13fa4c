#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A drawn picture (a waveform, a level) as one line of text, as a person glances at it: for each of
// `columns` slices of its width a block character as tall as the ink in that slice ("▁▃▇▅▂"), a blank
// where nothing is drawn. coverage gives a pixel's alpha (0 to 255).
std::string pictureLine(int width, int height, int columns,
                        const std::function<std::uint8_t(int x, int y)>& coverage);

// How many characters a picture shown that many points wide takes: one for 8 points, 1 to 60.
int pictureColumns(double widthInPoints);
