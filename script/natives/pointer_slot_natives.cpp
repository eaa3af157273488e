// The native through which scripts file a pointer under a key in the event service's pointer
// slots and hand it to the entity's request handler.

#include <cstdint>

#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "events/definition_scopes.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"

namespace {

uint64_t* SetPointerFromScript(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, 0, ScriptArgAdvance);
    uint64_t pointer = 0;
    ScriptArgReader::ReadInto(&reader, &pointer, ScriptArgAdvance);
    PointerSlots::Set(key, reinterpret_cast<void*>(pointer));
    if (FamilyBEntity* participant = entity != nullptr ? GetEntityRequestHandler(entity, false) : nullptr)
        participant->TakeScriptPointer(pointer);
    return ScriptArgReader::Answer(&reader, out, 1);
}

const ScriptNativeRegistration kPointerSlotsNative{0x6fd6910517c3fea7, &SetPointerFromScript};

}  // namespace
