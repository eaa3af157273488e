// The native through which scripts hold every character's cues back for a while: someone
// speaks until the cooldown has passed on the game clock. Without its argument it is reported
// and changes nothing.

#include <cstdint>

#include "character/core/cue_player.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "options/game_clock.h"
#include "script/script_arg_readers.h"

namespace {

uint64_t* SetCueCooldown(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    if (reader.count < 1) {
        ScriptArgReader::ReportMissing(&reader, ScriptArgMessages::kMissing, 1,
                                       ScriptArgMessages::kFixedText);
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    const float seconds = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    SetCueCooldownFor(GetGameClock().now, seconds);
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kSetCueCooldown(HashName64("SetCueCooldown"), &SetCueCooldown);

}  // namespace
