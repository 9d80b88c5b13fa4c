#pragma once

// Registers the nibs "WebDavLogin" (the form's table) and "WebDavListController" (the browser's table
// and toolbar). Call once at start-up (again is harmless).
void registerWebDavNibs();
