#pragma once

// Registers the nibs "CloudFolder", "CloudFile" and "cloudCell": each builds its cell with the labels and
// image views in the content view and connects the outlets; and "ExpandCell", a plain row. Call once at
// start-up (again is harmless).
void registerSharedCellNibs();
