#pragma once

// Computed once, on first use, and never updated afterwards.

// The documents folder and its special folders are in DocumentsLayout.h.
bool isPad();
bool isPhone();
// The main screen's width at first use (it keeps that orientation).
double screenWidth();
