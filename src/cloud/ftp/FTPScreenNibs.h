#pragma once

// Registers the nibs of the FTP screens: "FTPSettingViewController" (the form's table),
// "ListController" (the browser's table, edit-mode buttons and toolbar) and "PutController" (the put
// form, its status and the picture controls), each with its owner's outlets and actions wired.
// Call once at start-up.
void registerFTPScreenNibs();
