#pragma once

// Two engine switches the game build reads: the service-13 flag that the normal build
// requires, and the setting that gives the sixteen-slot table one entry kind instead of two.

// Set unless a test clears it.
bool IsService13FlagSet();
void SetService13FlagForTests(bool set);

bool IsSingleEntrySettingOn();
void SetSingleEntrySetting(bool on);
void SetSingleEntrySettingForTests(bool on);
