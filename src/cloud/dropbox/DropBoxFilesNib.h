#pragma once

// Registers the nib "DropBoxFilesVC": the table, and a toolbar with Upload, Add Folder and Logout wired
// to the owning DropBoxFilesVC. Call once at start-up (again is harmless).
void registerDropBoxFilesNib();
