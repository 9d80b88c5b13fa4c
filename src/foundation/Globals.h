#pragma once

#include <string>

// Computed once, on first use, and never updated afterwards.

// The first path of the user domain's documents folders; "" when there is none.
const std::string& documentsPath();
// The trash: the documents folder with "Deleted" appended.
const std::string& deletedFolderPath();
bool isPad();
bool isPhone();
// The main screen's width at first use (it keeps that orientation).
double screenWidth();
