#pragma once

// Writes the first-launch settings: the recording format once ever, the recording count once ever, and
// "Sort" and "iCloudSync" when they hold no value; what is missing goes to the file in one write. Run
// once per launch by the application delegate.
void setUserDefaults();
