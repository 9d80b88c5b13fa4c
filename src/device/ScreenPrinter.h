#pragma once

#include "device/TouchInput.h"

#include <cstddef>
#include <ostream>

// Prints what the device shows, after a layout pass: every shown window from the lowest level up (each
// window above the first starts with "-- window level L (ID) --"). For a window: its top screen (the
// title, the bar items, the search bar, the visible controls and texts with their accessibility
// identifiers, tables by section and row (the rows in the table's window, then "rows a–b of N" when some are
// out of view), collection views by visible item with their page), the alert
// on top of it (with the views added to it, such as a progress bar), then each view laid over its
// screens ("overlay", with the views inside it, such as a progress display's label and bar). Then an
// older alert view, an open menu or swipe actions, and the addresses opened since the last print. What a
// view draws prints as one line of blocks ("picture"): a drawn image or layer, the shapes of a named view
// as far as they are in sight (a ruler, with its times), and the live waveform with the level meter's
// newest value; a picture whose layer turns says so. A
// full-screen window with opaque content (the passcode lock) hides the windows beneath it: they are not
// printed. "(no screen)" without a shown window. Every
// shown text has its control characters escaped.
class ScreenPrinter {
  public:
    explicit ScreenPrinter(const TouchInput& touches) : touches_(touches) {}
    void print(std::ostream& out);
    // What print shows of the windows, without the addresses opened since the last print (which stay to be
    // printed): for comparing one look at the screen with another.
    void look(std::ostream& out) const;
    // The accessibility announcements posted since the last call, one line each ("announced TEXT"): what
    // VoiceOver would say. Apart from print, which may also run for a look that is not shown.
    void printAnnouncements(std::ostream& out);

  private:
    const TouchInput& touches_;
    std::size_t openedURLsShown_ = 0;
    std::size_t announcementsShown_ = 0;
};
