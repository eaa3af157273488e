// The milestone natives: what scripts read of the local player's list of milestones.

#include <cstdint>

#include "engine/platform/milestone_progress.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "entities/types/milestone_service.h"

namespace {

// The n-th entry of the local list, or null; an index outside the list is reported.
const MilestoneListEntry* ListedEntry(ScriptArgReader* reader, int32_t n) {
    const LocalMilestoneList* list = MilestoneProgress::ListForLocalPlayer();
    // With a count of 5 the indexes 0 to 4 pass. With an empty list every index is reported, 0
    // included.
    if (n < 0 || n >= list->count) {
        ScriptArgReader::ReportError(reader, "milestone index %d outside the list of %d", n,
                                     int32_t{list->count});
        return nullptr;
    }
    return &list->entries[n];
}

// Goes from the index to the list entry and from its id to the service's record, whose id is the
// answer. An index outside the list and an entry without a record both answer 0, though just the
// first is reported here.
uint64_t* ListedMilestoneId(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const MilestoneListEntry* entry =
        ListedEntry(&reader, ScriptArgReader::ReadInt(&reader, ScriptArgAdvance));
    const MilestoneRecord* record = entry != nullptr ? GetMilestoneService()->RecordById(entry->id) : nullptr;
    return ScriptArgReader::Answer(&reader, out, record != nullptr ? record->id : 0);
}

// Answers the value held in the list entry itself, without asking the milestone service. A 0 may
// be a real value or stand for an index outside the list.
uint64_t* ListedMilestoneValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const MilestoneListEntry* entry =
        ListedEntry(&reader, ScriptArgReader::ReadInt(&reader, ScriptArgAdvance));
    return ScriptArgReader::Answer(&reader, out, entry != nullptr ? entry->value : 0);
}

// Gives the same count that ListedEntry checks against, so the indexes a script may ask for run
// from 0 to one less than this.
uint64_t* ListedMilestoneCount(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    return ScriptArgReader::Answer(&reader, out, MilestoneProgress::ListForLocalPlayer()->count);
}

const ScriptNativeRegistration kMilestoneNatives[] = {
    {0x80814fd433726ac2, &ListedMilestoneId},
    {0xd3dc14d06a7e11be, &ListedMilestoneValue},
    {0xdb597bf48177ed62, &ListedMilestoneCount},
};

}  // namespace
