// What a variant-C character keeps of the engine's state machinery: its stance profile, its slot
// records and its state handlers; the candidate re-pick; and its handle and request helpers.

#include "character/class/item_records.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
#include "character/variants/presence_stamping.h"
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

// The character request's default value, set in two of its vectors.
constexpr Vec4 kRequestDefault{0.0f, 0.0f, 0.0f, 1.0f};
// Costs at or above this are never re-picked.
constexpr float kLargestCost = 1.0e30f;

// Both sources end as the same integer scale, so callers can compare the result with 1 whichever
// one was asked.
int32_t StanceOf(const Character* character, bool useItemStance) {
    return useItemStance ? Character::DecideItemStance(character)
                         : static_cast<int32_t>(character->GetStanceValue());
}

}  // namespace

void CharacterVariantC::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    RefreshVariantStanceProfile(this, out, StanceOf(this, useItemStance));
}

// The item id stays 0 unless the stance is 1. A code above zero from either binding ends the call
// with that code left in out.
void CharacterVariantC::BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) {
    uint64_t item = 0;
    if (StanceOf(this, flag != 0) == 1) Character::GetCurrentItemId(this, &item);
    BindSlotRecords(out, this, kProfileSet, item);
    if (out->code > 0) return;
    // The base binding runs after the variant's own one has gone through, not in its place; only
    // when both pass is out reset and the binding counted.
    Character::BindSlotRecordsOrFallback(out, flag);
    if (out->code > 0) return;
    *out = SpawnResult{};
    Count(VariantCounts().slotBindings);
}

const EntityStateHandlers* CharacterVariantC::GetStateHandlers() const {
    static const PresenceStampingStateHandlers<CharacterVariantC> handlers;
    return &handlers;
}

// Finds the cheapest candidate and writes its index only if it resolves to a variant-E character
// or pickAny is set. Otherwise the index already in outIndex stands, and the result says whether
// that index is other than -1.
bool CharacterVariantC::RepickCandidate(bool pickAny, const CandidateRecord* candidates, const float* costs,
                                        int32_t count, int32_t* outIndex) {
    if (count == 0) return *outIndex != -1;
    int32_t best = -1;
    float bestCost = kLargestCost;
    for (int32_t i = 0; i < count; ++i) {
        // Equal costs are skipped, so the first one wins: costs 5, 2, 2 give index 1. Starting
        // from kLargestCost also leaves best at -1 when each cost is that large.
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
    // The base choice comes first because its index is what remains when the re-pick declines; its
    // return value is not used.
    Character::SelectCandidate(kind, candidates, costs, count, outIndex);
    return RepickCandidate(pickAnyCandidate != 0, candidates, costs, count, outIndex);
}

void* CharacterVariantC::GetAttachedStateBOfHandle(const EntityHandle& handle) {
    return handle.IsLive() ? GetAttachedStateB(handle) : nullptr;
}

void CharacterVariantC::PostCharacterRequest(const WorldEntity* entity) {
    CharacterRequestRecord record;
    // A null entity still posts a request, with an empty handle in it.
    record.entity = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    for (int32_t i = 0; i < 3; ++i) record.names[i] = kRequestNames[i];
    record.values[0] = kRequestDefault;
    record.values[1] = kRequestDefault;
    record.settingByte = CharacterRequestQueue::GetSettingByte();
    CharacterRequestQueue::Post(record, 0, 0, 0);
    Count(VariantCounts().requestsPosted);
}
