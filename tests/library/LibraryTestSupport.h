#pragma once

#include "shared/File.h"

#include <memory>
#include <string>
#include <vector>

// The file names of a list, in its order.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<File>>& files);
// Creates a file holding size bytes of 'x' (the test fails when it cannot).
void writeFileOfSize(const std::string& path, std::size_t size);

struct SizedFile {
    std::string path;
    std::size_t size;
};
// Creates the files in this order with strictly rising creation dates. The file system stamps them from
// a coarse clock, so it waits (a few milliseconds) for that clock to move on between two files.
void writeFilesInCreationOrder(const std::vector<SizedFile>& files);

// A mono 16 kHz 16-bit WAV file of silence lasting that many seconds.
void writeSilentWav(const std::string& path, int seconds);
