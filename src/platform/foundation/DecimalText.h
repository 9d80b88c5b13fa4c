#pragma once

#include <string>

// A number as the console shows it: the shortest digits that read back exactly, whole numbers with ".0"
// (375 prints 375.0). A float prints its own shortest digits (0.1f prints 0.1).
std::string decimalText(double value);
std::string decimalText(float value);
