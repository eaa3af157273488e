#pragma once

// The program's main routine: runs the start-up phases, the main loop and the stop.
int ProgramMain(int argc, char** argv);
