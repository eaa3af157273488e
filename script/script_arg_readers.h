#pragma once

// The game's own argument readers: arguments that name characters and other entities are
// looked up in the game's services, checked for their class, and a missing or unresolved
// argument is reported with its 1-based position. A second set reads an argument given by
// position for the call adapters, reporting through their error context.

#include <cstdint>

#include "engine/script/script_arg_reader.h"
#include "engine/script/script_binding.h"

class Character;
class CharacterVariantB;
class WorldEntity;

// The texts of the readers' reports; every report passes the position and then kFixedText.
namespace ScriptArgMessages {
constexpr const char* kMissing = "argument %d is missing (%s)";
constexpr const char* kNotFound = "argument %d names no entity (%s)";
constexpr const char* kWrongClass = "argument %d names an entity of the wrong class (%s)";
constexpr const char* kNoEntity = "argument %d names no entity at all (%s)";
constexpr const char* kOtherClass = "argument %d names an entity of another class (%s)";
constexpr const char* kNoSelfRecord = "the native was called on an object without a record";
constexpr const char* kFixedText = "script argument";
}  // namespace ScriptArgMessages

namespace ScriptArgs {

// The object the argument names (object table, then entity by id); never reports.
void* ReadObject(ScriptArgReader* reader, int32_t advance);
// An entity of the class set as ScriptEntityClass::ClassEntity.
WorldEntity* ReadClassEntity(ScriptArgReader* reader, int32_t advance);
// By name hash among the pooled entities (no class test), then a character by id, then by key.
WorldEntity* ReadCharacter(ScriptArgReader* reader, int32_t advance, int32_t optional);
CharacterVariantB* ReadNamedCharacter(ScriptArgReader* reader, int32_t advance, int32_t optional);
WorldEntity* ReadEntityP(ScriptArgReader* reader, int32_t advance, int32_t optional);
WorldEntity* ReadEntityQ(ScriptArgReader* reader, int32_t advance);
// An entity by id whose type record has the tagged class's bit (ScriptEntityClass::Tagged).
WorldEntity* ReadTaggedEntity(ScriptArgReader* reader, int32_t advance);
// The self object's record (its argument 0), reported when it has none.
void* RequireSelfRecord(ScriptArgReader* reader, const void* self);

}  // namespace ScriptArgs

// An adapter call's error context: the binding called and whether an argument failed.
using ScriptErrorContext = ScriptBindingErrorContext;

// Reports an adapter's argument error and sets the context's flag.
void ReportArgumentError(ScriptErrorContext* context, const char* format, int32_t position, const char* text);

namespace ScriptArgs {

WorldEntity* ReadClassEntityAt(ScriptErrorContext* context, int32_t position, const uint64_t* value);
WorldEntity* ReadCharacterAt(ScriptErrorContext* context, int32_t position, const uint64_t* value);
WorldEntity* ReadEntityPAt(ScriptErrorContext* context, int32_t position, const uint64_t* value);
WorldEntity* ReadEntityQAt(ScriptErrorContext* context, int32_t position, const uint64_t* value);
WorldEntity* ReadEntityRAt(ScriptErrorContext* context, int32_t position, const uint64_t* value);

}  // namespace ScriptArgs
