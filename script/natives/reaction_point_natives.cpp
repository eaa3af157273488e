// Natives through which scripts register the points variant-E reactions treat specially, and
// remove them again.

#include <cstdint>

#include "character/variants/character_variant_e.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"

namespace {

constexpr char kTableFull[] = "no room for reaction point %llx: %d are registered";

// (value, position) -> true when the point was added.
uint64_t* AddReactionPoint(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const uint64_t value = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    Vec4 position{};
    ScriptArgReader::ReadPoint(&reader, &position, ScriptArgAdvance);
    const bool added = AddRegisteredPoint(value, position);
    // A full table is the script's error: the point is refused, not written past the table.
    if (!added)
        ScriptArgReader::ReportError(&reader, kTableFull, static_cast<unsigned long long>(value),
                                     kRegisteredPointCapacity);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(added));
}

uint64_t* RemoveReactionPoint(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    RemoveRegisteredPoint(ScriptArgReader::ReadHash(&reader, ScriptArgAdvance));
    return ScriptArgReader::Answer(&reader, out, 0);
}

const ScriptNativeRegistration kReactionPointNatives[] = {
    {HashName64("reactionPoints.add"), &AddReactionPoint},
    {HashName64("reactionPoints.remove"), &RemoveReactionPoint},
};

}  // namespace
