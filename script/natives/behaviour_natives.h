#pragma once

// The move and follow orders natives read from their arguments, shared by every native that
// orders a character to move or follow, and the bound query of the active module's slot.

#include <cstdint>

struct ScriptArgReader;
struct ScriptWaitDescriptor;
class ScriptBoundFunctionBase;
class WorldEntity;

// Reads character, then a route index (by index) or a target object, a destination object, a
// speed value and a slot enumeration value, and orders the move. out := 1 when the order was
// given (a waiting call is then suspended), 0 on a reported error or without a character.
bool IssueMoveFromArgs(uint64_t* out, ScriptArgReader* reader, int32_t value, bool wait, bool byIndex);
// Reads character, object, speed value, flag f1, follow key and flag f2, and orders the
// follow; a wait label makes the call wait under it. out := 1 always.
bool IssueFollowFromArgs(uint64_t* out, ScriptArgReader* reader, const uint64_t* argumentBlock,
                         const ScriptWaitDescriptor* waitLabel);

namespace BoundFunctions {

// The character's active module slot, -1 for null (or without an active module).
int32_t GetActiveModuleIndexOrNone(WorldEntity* character);
// GetActiveModuleIndexOrNone bound for scripts (one character value).
ScriptBoundFunctionBase* ActiveModuleIndexBinding();

}  // namespace BoundFunctions
