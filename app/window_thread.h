#pragma once

// The window thread and the first showing of the main window.

// Thread body (the argument is unused): attaches the main window's input object to the
// platform window, records the display's check result and then sets the ready flag.
void WindowThreadMain(void* argument);

// Shows the main window the first time it is called; later calls do nothing. Called from
// the loading-screen thread and from the init jobs.
void RevealMainWindowOnce();
bool IsMainWindowRevealed();
void ResetMainWindowRevealed();
