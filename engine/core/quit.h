#pragma once

// The process-wide quit flag: set once the program has been asked to quit.

bool IsQuitRequested();
void RequestQuit();

// Clears the flag; tests and a fresh run start from here.
void ResetQuit();
