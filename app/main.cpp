#include "app/program_main.h"
#include "character/class/world_passage.h"

int main(int argc, char** argv) {
    const int result = ProgramMain(argc, argv);
    // The program's own end: its characters leave the world through their removal, and the
    // line that says so shows that no service still holds one of them.
    WorldPassage::RemoveCharactersAtShutdown();
    return result;
}
