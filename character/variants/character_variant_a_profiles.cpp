// What a variant-A character keeps of the engine's state machinery: its stance profile, its slot
// records, its state export and its state handlers; and the final class's fixed answers.

#include <new>

#include "character/class/item_records.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
#include "character/variants/presence_stamping.h"
#include "engine/actors/state_export_record.h"
#include "engine/animation/stance_profiles.h"
#include "engine/events/named_event_params.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"

namespace {

CharacterVariantA::Counts& VariantCounts() {
    return CharacterVariantA::GetCounts();
}

}  // namespace

// The flag chooses where the stance comes from: DecideItemStance when set, otherwise the
// character's own stance value. Both end in the same shared refresh.
void CharacterVariantA::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    RefreshVariantStanceProfile(
        this, out, useItemStance ? DecideItemStance(this) : static_cast<int32_t>(GetStanceValue()));
}

// The class's own profile set is bound first, then the base binding runs as well. A positive code
// from either step stops the work and stays in out for the caller; any other code is cleared to a
// default result at the end.
void CharacterVariantA::BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) {
    BindSlotRecords(out, this, kProfileSet, 0);
    if (out->code > 0) return;
    Character::BindSlotRecordsOrFallback(out, flag);
    if (out->code > 0) return;
    *out = SpawnResult{};
    VariantCounts().slotBindings.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantA::CopyStateRecordsOut(const SpawnParameterSet* source, StateExportRecord* target,
                                            int32_t a) {
    Character::CopyStateRecordsOut(source, target, a);
    if (target == nullptr) return;
    // Each state record fills two neighbouring blocks: blocks 0 and 1 take record 0, blocks 2 and
    // 3 take record 1. The block count must therefore not exceed twice the number of records.
    for (int32_t i = 0; i < StateExportRecord::kBlockCount; ++i)
        StateExportBlock::CopyFrom(&target->blocks[i], stateRecords[i / 2]);
    if (cuePlayer != nullptr && cuePlayer->remapKey != nullptr && target->kind == kCueEventKind &&
        SpawnParameterSet::GetU64(source, kExportRemapParameter, 0) != 0)
        target->name = CuePlayer::Remapped(cuePlayer, target->name);
    VariantCounts().stateExports.fetch_add(1, std::memory_order_relaxed);
}

// One handler object, built on the first call, serves every character that uses this method, so it
// must hold nothing that belongs to a single character. The returned pointer is not the caller's
// to delete.
const EntityStateHandlers* CharacterVariantA::GetStateHandlers() const {
    static const PresenceStampingStateHandlers<CharacterVariantA> handlers;
    return &handlers;
}

// ---- the final class's fixed answers ----

uint64_t* CharacterVariantA1::GetProfileSetKey(uint64_t* out) const {
    // Writes the chosen key through out and returns that same pointer, so out must not be null.
    return &(*out = (worldFlags & kPlayerTeamFlag) != 0 ? kPlayerTeamProfileSet : kProfileSet);
}

uint64_t* CharacterVariantA1::GetArchetypeSetKey(uint64_t* out) const {
    return &(*out = GetArchetypeKey(this) == kQuickArchetype ? kQuickArchetypeSet : kArchetypeSet);
}

// Returns null when the allocation fails, so callers must check. The block comes from MemAlloc and
// the record is built in place, so a plain delete does not match it.
NamedEventParams* CharacterVariantA1::CreateParameterRecord() {
    void* block = MemAlloc(sizeof(NamedEventParams));
    if (block == nullptr) return nullptr;
    auto* record = new (block) NamedEventParams{};
    record->name = kParameterRecordType;
    return record;
}
