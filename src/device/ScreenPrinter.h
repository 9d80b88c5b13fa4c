#pragma once

#include "device/TouchInput.h"

#include <cstddef>
#include <ostream>

// Prints the key window's top screen as text: the title, the bar items, the search bar, the visible
// controls and texts with their accessibility identifiers, tables by section and row (the rows in the
// table's window, followed by "rows a–b of N" when some are out of view), then an alert, a
// menu or swipe actions on top, and the addresses opened since the last print. "(no screen)" without a
// key window.
class ScreenPrinter {
  public:
    explicit ScreenPrinter(const TouchInput& touches) : touches_(touches) {}
    void print(std::ostream& out);

  private:
    const TouchInput& touches_;
    std::size_t openedURLsShown_ = 0;
};
