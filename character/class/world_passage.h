#pragma once

// The characters' leaving at the end of a run: every character still in the world leaves it
// through its removal, and one line says how many left and what any service still holds of
// them (nothing, when every release worked).

#include <string>

namespace WorldPassage {

// Removes every character of the world; answers the line it logged.
std::string RemoveCharactersAtShutdown();

}  // namespace WorldPassage
