// What a variant-A character keeps of the engine's state machinery: its stance profile, its slot
// records, its state export and its state handlers; and the final class's fixed answers.

#include <new>

#include "character/class/item_records.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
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

// Profile word -> stance-profile block word, as the animation reads the block.
struct ProfileWord {
    int32_t from;
    int32_t to;
};
constexpr ProfileWord kProfileWords[] = {{9, 0},   {10, 1}, {7, 5},   {8, 6},   {5, 9},   {6, 10},
                                         {1, 13},  {2, 14}, {15, 16}, {16, 17}, {17, 18}, {18, 19},
                                         {19, 20}, {3, 24}, {13, 25}, {12, 28}};
constexpr int32_t kProfileFlagsWord = 22;

// The class word of the current item's record while the character holds it in stance 1.
int32_t CurrentItemClass(const Character* character, int32_t stance) {
    if (stance != 1) return 0;
    uint64_t item = 0;
    Character::GetCurrentItemId(character, &item);
    const ItemDefinitionRecord* record = ItemDefinition::FindByKey(item);
    return record != nullptr ? record->typeCode : 0;
}

void StampPresence(CharacterVariantA* character) {
    if (character->ownPresence == nullptr) return;
    character->ownPresence->timeWord = NowOf(character);
    VariantCounts().presenceStamps.fetch_add(1, std::memory_order_relaxed);
}

// Stamps the presence record as the character enters or leaves a state, and while it stays in
// one long enough; then the character's own handlers.
class VariantAStateHandlers : public CharacterStateHandlers {
public:
    void OnEnterState(EntityStateObject* object, int32_t state) const override {
        if (CharacterVariantA* character = Held(object)) {
            StampPresence(character);
            VariantCounts().stateEntries.fetch_add(1, std::memory_order_relaxed);
        }
        CharacterStateHandlers::OnEnterState(object, state);
    }
    void OnLeaveState(EntityStateObject* object, int32_t state) const override {
        if (CharacterVariantA* character = Held(object)) StampPresence(character);
        CharacterStateHandlers::OnLeaveState(object, state);
    }
    void OnStateStep(EntityStateObject* object) const override {
        CharacterVariantA* character = Held(object);
        if (character != nullptr &&
            TimeToSeconds(character->GetElapsedTime()) > CharacterVariantA::kStateStampSeconds)
            StampPresence(character);
        CharacterStateHandlers::OnStateStep(object);
    }
    void ForwardToHandleOwner(EntityStateObject* object, int32_t a, int32_t b, int32_t c) const override {
        if (Held(object) != nullptr) {
            OnStateStep(object);
            VariantCounts().heldSteps.fetch_add(1, std::memory_order_relaxed);
        }
        CharacterStateHandlers::ForwardToHandleOwner(object, a, b, c);
    }

private:
    static CharacterVariantA* Held(const EntityStateObject* object) {
        return CharacterVariantA::CastAny(HeldCharacter(object));
    }
};

}  // namespace

void CharacterVariantA::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    *out = SpawnResult{};
    ProfileSource* source = Entity::GetProfileSource(this);
    if (source == nullptr) {
        out->code = kNoProfileSource;
        return;
    }
    const int32_t stance = useItemStance ? DecideItemStance(this) : static_cast<int32_t>(GetStanceValue());
    const StanceProfile* profile =
        ProfileSource::Select(source, profileKey, kProfileSet, CurrentItemClass(this, stance));
    VariantCounts().stanceRefreshes.fetch_add(1, std::memory_order_relaxed);
    // A source with nothing filed for the key leaves the block as it was.
    if (profile == nullptr) return;
    for (const ProfileWord& word : kProfileWords) stanceProfile[word.to] = profile->words[word.from];
    stanceProfile[kProfileFlagsWord] = profile->flags;
    VariantCounts().stanceProfilesCopied.fetch_add(1, std::memory_order_relaxed);
}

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
    for (int32_t i = 0; i < StateExportRecord::kBlockCount; ++i)
        StateExportBlock::CopyFrom(&target->blocks[i], stateRecords[i / 2]);
    if (cuePlayer != nullptr && cuePlayer->remapKey != nullptr && target->kind == kCueEventKind &&
        SpawnParameterSet::GetU64(source, kExportRemapParameter, 0) != 0)
        target->name = CuePlayer::Remapped(cuePlayer, target->name);
    VariantCounts().stateExports.fetch_add(1, std::memory_order_relaxed);
}

const EntityStateHandlers* CharacterVariantA::GetStateHandlers() const {
    static const VariantAStateHandlers handlers;
    return &handlers;
}

// ---- the final class's fixed answers ----

uint64_t* CharacterVariantA1::GetProfileSetKey(uint64_t* out) const {
    return &(*out = (worldFlags & kPlayerTeamFlag) != 0 ? kPlayerTeamProfileSet : kProfileSet);
}

uint64_t* CharacterVariantA1::GetArchetypeSetKey(uint64_t* out) const {
    return &(*out = GetArchetypeKey(this) == kQuickArchetype ? kQuickArchetypeSet : kArchetypeSet);
}

NamedEventParams* CharacterVariantA1::CreateParameterRecord() {
    void* block = MemAlloc(sizeof(NamedEventParams));
    if (block == nullptr) return nullptr;
    auto* record = new (block) NamedEventParams{};
    record->name = kParameterRecordType;
    return record;
}
