// Natives that give characters items, hand requests and objects over to them with the local
// player as the giver, and mark every live character. An argument the reader cannot read is
// reported by it, and the native then does nothing.

#include <cstdint>

#include "character/character_fwd.h"
#include "character/class/item_hand_over.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/item_entity.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/entity_targets.h"
#include "script/character_reads.h"
#include "script/script_arg_readers.h"

namespace {

// Script arguments are read here one after another from a ScriptArgReader, turned into game
// objects and passed to GiveItemTo or ItemHandOver, which do the work. Each native that takes
// arguments opens its own reader, reads in the order the script passed them, acts just when the
// objects it needs were found, and writes its result through Answer. GiveItem answers whether the
// item was given; the others answer 0 whatever happened. No state is kept between calls, and the
// table at the end ties the functions to their hashes.
Character* ReadCharacter(ScriptArgReader* reader) {
    return CastToCharacter(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
}

// An object argument: the engine object of that id, reported when none is registered.
EngineObject* ReadEngineObject(ScriptArgReader* reader) {
    uint64_t value = 0;
    int32_t position = 0;
    // Take fills in the argument's position along with its value, and both reports in this
    // function pass that position on to say which argument is meant.
    if (!ScriptArgReader::Take(reader, ScriptArgAdvance, &value, &position)) {
        ScriptArgReader::ReportMissing(reader, ScriptArgMessages::kMissing, position,
                                       ScriptArgMessages::kFixedText);
        return nullptr;
    }
    // The 64-bit script value is cut to its low 32 bits, which serve as the object id: 0x100000005
    // looks up object 5.
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(value));
    if (object == nullptr)
        ScriptArgReader::ReportMissing(reader, ScriptArgMessages::kNotFound, position,
                                       ScriptArgMessages::kFixedText);
    return object;
}

// The argument is first taken as a WorldEntity and then narrowed by ItemEntity::Cast. GiveItem
// tests the result for null before it uses it.
ItemEntity* ReadItem(ScriptArgReader* reader) {
    return ItemEntity::Cast(static_cast<WorldEntity*>(ScriptArgs::ReadObject(reader, ScriptArgAdvance)));
}

uint64_t* GiveItem(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 4);
    Character* character = ReadCharacter(&reader);
    ItemEntity* item = ReadItem(&reader);
    const bool fromPlayer = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const int32_t extra = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // Tested after all four reads, so a missing character does not keep the later arguments from
    // being read. The answer is the same false as for a refused gift, but without the log line.
    if (character == nullptr || item == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    const bool given = GiveItemTo(character, item, fromPlayer, extra);
    if (!given)
        LogError("script: the item could not be given to character %llx",
                 static_cast<unsigned long long>(EntityOf(character)->scriptId));
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(given));
}

uint64_t* RequestApproachObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 4);
    Character* character = ReadCharacter(&reader);
    EngineObject* object = ReadEngineObject(&reader);
    // Read as a 64-bit integer and narrowed, so an option keeps its low 32 bits only.
    const int32_t option = static_cast<int32_t>(ScriptArgReader::ReadInt64(&reader, ScriptArgAdvance));
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (character != nullptr && object != nullptr)
        ItemHandOver::RequestApproachObject(character, object, option, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* HandOverFromScript(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 9);
    // Every argument is read in a statement of its own. C++ does not fix the order in which a
    // call's arguments are evaluated, so moving these reads into the HandOverFromScript call could
    // give a value to the wrong parameter.
    Character* character = ReadCharacter(&reader);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    void* data = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    void* callback = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    const float amount = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const int32_t value = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const uint8_t mode = ScriptArgReader::ReadByte(&reader, ScriptArgAdvance);
    const uint64_t name = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (character != nullptr)
        ItemHandOver::HandOverFromScript(character, key, data, callback, amount, value, mode, name, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* HandOverObjectFromScript(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 7);
    Character* character = ReadCharacter(&reader);
    EngineObject* object = ReadEngineObject(&reader);
    // The giver is the script's third argument here, read the same way as the first character; the
    // hand-over needs both of them and the object.
    Character* giver = ReadCharacter(&reader);
    const uint8_t byteValue = ScriptArgReader::ReadByte(&reader, ScriptArgAdvance);
    const int32_t value = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const uint64_t kind = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (character != nullptr && object != nullptr && giver != nullptr)
        ItemHandOver::HandOverObjectFromScript(character, object, giver, byteValue, value, kind, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Takes no arguments, so no reader is opened and Answer gets null in its place.
uint64_t* MarkAllCharacters(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    ItemHandOver::MarkAllCharacters();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

// Four hashes are computed from the names in quotes, so editing a string changes the hash its
// native is registered under; the last one is given as a number.
const ScriptNativeRegistration kHandOverNatives[] = {
    {HashName64("GIVE_ITEM_TO_CHARACTER"), &GiveItem},
    {HashName64("REQUEST_APPROACH_OBJECT"), &RequestApproachObject},
    {HashName64("HAND_OVER_FROM_SCRIPT"), &HandOverFromScript},
    {HashName64("HAND_OVER_OBJECT_FROM_SCRIPT"), &HandOverObjectFromScript},
    {0xb9bb44421a06d27, &MarkAllCharacters},
};

}  // namespace
