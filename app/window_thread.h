#pragma once

// The window thread, the loading-screen thread and the first showing of the main window.

// Thread bodies (the argument is unused).
void WindowThreadMain(void* argument);
void LoadingScreenThreadMain(void* argument);

// Shows the main window the first time it is called; later calls do nothing.
void RevealMainWindowOnce();
bool IsMainWindowRevealed();
void ResetMainWindowRevealed();
