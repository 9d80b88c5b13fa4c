#pragma once

// A shell may start the device with standard input, output or error closed (`<&- >&- 2>&-`). The next file
// opened would then take that number: the data folder's lock as standard output, the console log as
// standard error, and the screens would be written into them. Each of the three that is closed is opened
// on /dev/null (read and write), so that what is written to it goes nowhere and what is read from it is
// the end of the input.
//
// Protocol: the first thing main() does, before anything opens a descriptor.
void openClosedStandardDescriptors();
