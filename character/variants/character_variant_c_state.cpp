// What a variant-C character keeps of the engine's state machinery: its stance profile, its slot
// records and its state handlers; the candidate re-pick; and its handle and request helpers.

#include "character/class/item_records.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
#include "engine/actors/character_request_queue.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/stance_profiles.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "world/attached_state.h"

namespace {

CharacterVariantC::Counts& VariantCounts() {
    return CharacterVariantC::GetCounts();
}

void Count(std::atomic<uint64_t>& count) {
    count.fetch_add(1, std::memory_order_relaxed);
}

// Profile word -> stance-profile block word, as the animation reads the block (variant A's map).
struct ProfileWord {
    int32_t from;
    int32_t to;
};
constexpr ProfileWord kProfileWords[] = {{9, 0},   {10, 1}, {7, 5},   {8, 6},   {5, 9},   {6, 10},
                                         {1, 13},  {2, 14}, {15, 16}, {16, 17}, {17, 18}, {18, 19},
                                         {19, 20}, {3, 24}, {13, 25}, {12, 28}};
constexpr int32_t kProfileFlagsWord = 22;

// The character request's default value, set in two of its vectors.
constexpr Vec4 kRequestDefault{0.0f, 0.0f, 0.0f, 1.0f};
// Costs at or above this are never re-picked.
constexpr float kLargestCost = 1.0e30f;

int32_t StanceOf(const Character* character, bool useItemStance) {
    return useItemStance ? Character::DecideItemStance(character)
                         : static_cast<int32_t>(character->GetStanceValue());
}

// The class word of the current item's record while the character holds it in stance 1.
int32_t CurrentItemClass(const Character* character, int32_t stance) {
    if (stance != 1) return 0;
    uint64_t item = 0;
    Character::GetCurrentItemId(character, &item);
    const ItemDefinitionRecord* record = ItemDefinition::FindByKey(item);
    return record != nullptr ? record->typeCode : 0;
}

void StampPresence(CharacterVariantC* character) {
    if (character->ownPresence == nullptr) return;
    character->ownPresence->timeWord = NowOf(character);
    Count(VariantCounts().presenceStamps);
}

// Stamps the presence record as the character enters or leaves a state, and while it stays in
// one long enough; then the character's own handlers.
class VariantCStateHandlers : public CharacterStateHandlers {
public:
    void OnEnterState(EntityStateObject* object, int32_t state) const override {
        if (CharacterVariantC* character = Held(object)) {
            StampPresence(character);
            Count(VariantCounts().stateEntries);
        }
        CharacterStateHandlers::OnEnterState(object, state);
    }
    void OnLeaveState(EntityStateObject* object, int32_t state) const override {
        if (CharacterVariantC* character = Held(object)) StampPresence(character);
        CharacterStateHandlers::OnLeaveState(object, state);
    }
    void OnStateStep(EntityStateObject* object) const override {
        CharacterVariantC* character = Held(object);
        if (character != nullptr &&
            TimeToSeconds(character->GetElapsedTime()) > CharacterVariantC::kStateStampSeconds)
            StampPresence(character);
        CharacterStateHandlers::OnStateStep(object);
    }
    void ForwardToHandleOwner(EntityStateObject* object, int32_t a, int32_t b, int32_t c) const override {
        if (Held(object) != nullptr) OnStateStep(object);
        CharacterStateHandlers::ForwardToHandleOwner(object, a, b, c);
    }

private:
    static CharacterVariantC* Held(const EntityStateObject* object) {
        return CharacterVariantC::CastAny(HeldCharacter(object));
    }
};

}  // namespace

void CharacterVariantC::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    *out = SpawnResult{};
    ProfileSource* source = Entity::GetProfileSource(this);
    if (source == nullptr) {
        out->code = kNoProfileSource;
        return;
    }
    const int32_t stance = StanceOf(this, useItemStance);
    const StanceProfile* profile =
        ProfileSource::Select(source, profileKey, kProfileSet, CurrentItemClass(this, stance));
    Count(VariantCounts().stanceRefreshes);
    // A source with nothing filed for the key leaves the block as it was.
    if (profile == nullptr) return;
    for (const ProfileWord& word : kProfileWords) stanceProfile[word.to] = profile->words[word.from];
    stanceProfile[kProfileFlagsWord] = profile->flags;
}

void CharacterVariantC::BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) {
    uint64_t item = 0;
    if (StanceOf(this, flag != 0) == 1) Character::GetCurrentItemId(this, &item);
    BindSlotRecords(out, this, kProfileSet, item);
    if (out->code > 0) return;
    Character::BindSlotRecordsOrFallback(out, flag);
    if (out->code > 0) return;
    *out = SpawnResult{};
    Count(VariantCounts().slotBindings);
}

const EntityStateHandlers* CharacterVariantC::GetStateHandlers() const {
    static const VariantCStateHandlers handlers;
    return &handlers;
}

bool CharacterVariantC::RepickCandidate(bool pickAny, const CandidateRecord* candidates, const float* costs,
                                        int32_t count, int32_t* outIndex) {
    if (count == 0) return *outIndex != -1;
    int32_t best = -1;
    float bestCost = kLargestCost;
    for (int32_t i = 0; i < count; ++i) {
        if (costs[i] >= bestCost) continue;
        bestCost = costs[i];
        best = i;
    }
    if (best < 0) return *outIndex != -1;
    WorldEntity* chosen = CandidateRecord::Resolve(candidates[best]);
    if ((chosen != nullptr && CharacterVariantE::CastAny(chosen) != nullptr) || pickAny) *outIndex = best;
    return *outIndex != -1;
}

bool CharacterVariantC::SelectCandidate(int32_t kind, const CandidateRecord* candidates, const float* costs,
                                        int32_t count, int32_t* outIndex) {
    Character::SelectCandidate(kind, candidates, costs, count, outIndex);
    return RepickCandidate(pickAnyCandidate != 0, candidates, costs, count, outIndex);
}

void* CharacterVariantC::GetAttachedStateBOfHandle(const EntityHandle& handle) {
    return handle.IsLive() ? GetAttachedStateB(handle) : nullptr;
}

void CharacterVariantC::PostCharacterRequest(const WorldEntity* entity) {
    CharacterRequestRecord record;
    record.entity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    for (int32_t i = 0; i < 3; ++i) record.names[i] = kRequestNames[i];
    record.values[0] = kRequestDefault;
    record.values[1] = kRequestDefault;
    record.settingByte = CharacterRequestQueue::GetSettingByte();
    CharacterRequestQueue::Post(record, 0, 0, 0);
    Count(VariantCounts().requestsPosted);
}
