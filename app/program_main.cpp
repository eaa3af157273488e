#include "app/program_main.h"

#include <cstdio>

int ProgramMain(int, char**) {
    std::puts("game: start-up not built yet");
    return 0;
}
