// Natives that steer the route-network module of a character while it is the active module:
// its speed override (a speed mode and a controller type) and its external target point.

#include <cstdint>

#include "behaviour/modules/behaviour_module42.h"
#include "character/character_fwd.h"
#include "engine/script/script_native.h"
#include "script/character_reads.h"
#include "script/script_arg_readers.h"

namespace {

// The character's active module when it is the route-network module, else null.
BehaviourModule42* ActiveRouteModule(Character* character) {
    if (character == nullptr) return nullptr;
    if (ActiveModuleIdOf(character) != BehaviourModule42::kModuleId) return nullptr;
    return dynamic_cast<BehaviourModule42*>(ActiveModuleOf(character));
}

Character* ReadCharacter(ScriptArgReader* reader) {
    return CastToCharacter(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
}

uint64_t* SetSpeedOverride(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Character* character = ReadCharacter(&reader);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const uint64_t controller = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    if (BehaviourModule42* module = ActiveRouteModule(character)) module->SetSpeedOverride(mode, controller);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetExternalTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    Vec4 point{};
    ScriptArgReader::ReadVector(&reader, &point, ScriptArgAdvance);
    if (BehaviourModule42* module = ActiveRouteModule(character)) module->SetExternalTarget(point);
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kSetSpeedOverride(0xd369c8103c88977c, &SetSpeedOverride);
const ScriptNativeRegistration kSetExternalTarget(0xc686057d78c5ca7a, &SetExternalTarget);

}  // namespace
