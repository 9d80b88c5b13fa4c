#pragma once

// Registers the nib "GoogleDriveListingViewController": the table above the bottom toolbar, and the bar
// items Upload, New Folder, Refresh and the sign-in button in the navigation bar, with the owner's outlets
// and actions wired. Call once at start-up.
void registerGoogleDriveListingNib();
