// Natives through which scripts add stimulus dampening volumes, ask how strongly a point is
// dampened and choose the stimulus descriptor table a character perceives with. A missing
// argument, or a vector argument that names no vector, is reported and the native adds or
// changes nothing; the query then answers 0.

#include <cstdint>

#include "character/character_fwd.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "navigation/perception/dampening_volume_list.h"
#include "script/character_reads.h"
#include "script/script_arg_readers.h"

namespace {

using ScriptArgMessages::kFixedText;
using ScriptArgMessages::kMissing;

constexpr const char* kNotAVector = "argument %d names no vector (%s)";

// False, with a report for the first absent one, unless all `count` arguments were passed.
bool Passed(ScriptArgReader* reader, int32_t count) {
    // Arguments count from 1 in reports, so the first absent one is count + 1: with 3 needed and 1
    // passed, argument 2 is reported.
    if (reader->count >= count) return true;
    ScriptArgReader::ReportMissing(reader, kMissing, reader->count + 1, kFixedText);
    return false;
}

// The vector the next argument names; false, reported, when it names none.
bool ReadVector(ScriptArgReader* reader, Vec4* out) {
    // Taken before the cursor moves, so the report names this argument by its 1-based position:
    // cursor 0 gives argument 1.
    const int32_t position = reader->cursor + 1;
    // The raw value is only peeked at here. The cursor stays put so that ReadVector below can read
    // the same argument again. This indexes values directly, so callers must have checked the
    // count with Passed first.
    const uint64_t value = reader->values[reader->cursor];
    size_t size = 0;
    const void* object = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
    // The value must be a known box and large enough for a whole Vec4. Contains fills in size,
    // which is why it has to stand on the left of the comparison.
    if (!ScriptValues::Contains(object, ScriptValueKind::Box, &size) || size < sizeof(Vec4)) {
        ScriptArgReader::ReportError(reader, kNotAVector, position, kFixedText);
        // The rejected argument is still stepped over, so the cursor does not stay on it.
        reader->cursor++;
        return false;
    }
    ScriptArgReader::ReadVector(reader, out, ScriptArgAdvance);
    return true;
}

// Scripts pass area, fade, category, while MakeArea takes the category first. The reads move one
// shared cursor, so their order is the script's argument order and must not follow the parameter
// order of MakeArea.
uint64_t* AddArea(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    if (!Passed(&reader, 3)) return ScriptArgReader::Answer(&reader, out, 0);
    uint64_t area = 0;
    uint64_t category = 0;
    ScriptArgReader::ReadInto(&reader, &area, ScriptArgAdvance);
    const float fade = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    ScriptArgReader::ReadInto(&reader, &category, ScriptArgAdvance);
    DampeningVolume volume;
    DampeningVolume::MakeArea(&volume, category, area, fade);
    DampeningVolumeList::Add(GetDampeningVolumeList(), volume);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Scripts pass centre, full, fade, category. The centre is checked before the volume is built, so
// a bad vector returns with the list unchanged.
uint64_t* AddSphere(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 4);
    if (!Passed(&reader, 4)) return ScriptArgReader::Answer(&reader, out, 0);
    Vec4 centre;
    if (!ReadVector(&reader, &centre)) return ScriptArgReader::Answer(&reader, out, 0);
    const float full = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float fade = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    uint64_t category = 0;
    ScriptArgReader::ReadInto(&reader, &category, ScriptArgAdvance);
    DampeningVolume volume;
    DampeningVolume::MakeSphere(&volume, category, centre, full, fade);
    DampeningVolumeList::Add(GetDampeningVolumeList(), volume);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* Query(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Vec4 point;
    // The short circuit keeps ReadVector from touching the values when too few were passed. Either
    // failure answers 0, which a script cannot tell from a computed attenuation of 0.
    if (!Passed(&reader, 2) || !ReadVector(&reader, &point)) return ScriptArgReader::Answer(&reader, out, 0);
    const int32_t category = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const float attenuation = DampeningVolumeList::Query(GetDampeningVolumeList(), point, category);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Float(attenuation));
}

uint64_t* SetStimulusProfile(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    if (!Passed(&reader, 2)) return ScriptArgReader::Answer(&reader, out, 0);
    Character* character = CastToCharacter(ScriptArgs::ReadCharacter(&reader, ScriptArgAdvance, 0));
    // An entity that is no character ends the call before the second argument is read, and no
    // override is set.
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    uint64_t profile = 0;
    ScriptArgReader::ReadInto(&reader, &profile, ScriptArgAdvance);
    SetStimulusProfileOverrideOf(character, profile);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// The key is what ties a script's call to its adapter, so each pair must stay together: the
// adapters share one signature, and the compiler would accept swapped rows.
const ScriptNativeRegistration kDampeningNatives[] = {
    {0x83205bd96da289c9, &AddArea},
    {0x6097e8791074368b, &AddSphere},
    {0x09ec394c29b84975, &Query},
    {0x0a438c71a8c46ec1, &SetStimulusProfile},
};

}  // namespace
