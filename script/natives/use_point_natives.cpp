// The native through which scripts read how a character uses an object: the flag word of its
// use point component (0 without the character or the component).

#include <cstdint>

#include "character/character_fwd.h"
#include "components/character_component19.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "script/script_arg_readers.h"

namespace {

uint64_t* GetUseFlags(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const Character* character = CastToCharacter(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0));
    const WorldEntity* entity = EntityOf(character);  // null for a null character
    const auto* component =
        entity != nullptr && entity->componentTable != nullptr
            ? dynamic_cast<const CharacterComponent19*>(ComponentTable::Get(entity->componentTable, 19))
            : nullptr;
    return ScriptArgReader::Answer(&reader, out, component != nullptr ? component->GetUseFlags() : 0);
}

const ScriptNativeRegistration kUsePointNatives[] = {
    {0x8b8c4733833290b4, &GetUseFlags},
};

}  // namespace
