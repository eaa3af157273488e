#include "character/class/character_debug_variables.h"

namespace {
// Constant-initialised, so it holds its defaults before any static initialiser reads it.
constinit CharacterDebugVariables g_variables{};
}  // namespace

CharacterDebugVariables* GetCharacterDebugVariables() {
    return &g_variables;
}
