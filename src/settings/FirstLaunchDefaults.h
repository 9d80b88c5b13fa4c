#pragma once

// Writes the first-launch settings: the recording format once ever, the recording count once ever, and
// "Sort" and "iCloudSync" when they hold no value. Run once per launch by the application delegate.
void setUserDefaults();
