#pragma once

// Registers the nib "ODXItemCollectionViewController": the table above a toolbar of Upload, New Folder,
// Logout and Close buttons, with the owner's outlets and actions wired. Call once at start-up.
void registerODXItemCollectionNib();
