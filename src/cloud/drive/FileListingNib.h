#pragma once

// Registers the nib "FileListingViewController": the table, Close in the navigation bar and the toolbar of
// Upload, new folder, refresh and Sign Out, with the owner's outlets and actions wired. Call once at
// start-up.
void registerFileListingNib();
