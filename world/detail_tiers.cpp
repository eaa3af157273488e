/*
 * Gives the world's characters a detail tier each frame, by distance to the player and within
 * per-tier capacities. One pass over the entity pool splits them into fixed records, whose tier is
 * already decided, and candidates, which are sorted and then filled into the room left. Linked
 * characters are next brought to their group's lowest tier, and only then are changes applied. The
 * order matters: fixed tiers must be counted before filling, and sharing needs every tier known.
 * All of it works on one stack-held pass while the world lock is held shared.
 */
#include "world/detail_tiers.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/population.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "world/character_reads.h"
#include "world/tracker/sort.h"
#include "world/world_entity_manager.h"

namespace {

using DetailTiers::kTierCount;

// The 24-byte element of the sort: the distance (or the tier once shared), tier, mode, character.
struct TierRecord {
    float distance;
    int32_t tier;
    int32_t mode;
    Character* character;
};
// SortCandidates casts these records to the sort's own type, so a size mismatch would make the
// sort step across record boundaries.
static_assert(sizeof(TierRecord) == sizeof(CandidateSortRecord));

struct TierPass {
    TierRecord fixed[kEntityPoolCapacity];
    uint32_t fixedCount = 0;
    TierRecord candidates[kEntityPoolCapacity];
    uint32_t candidateCount = 0;
    uint32_t counts[kTierCount] = {};
    uint32_t capacities[kTierCount] = {};
    const WorldEntity* player = nullptr;
};

// A skipped character enters neither list: it keeps its current tier, uses no capacity and links
// no group. A carrier is also skipped on account of its owner, when that has a blocking component
// or the excluded flag.
bool IsSkipped(Character* character) {
    if (character->IsOutOfAction() || (character->tierFlags & Character::kTierExcludedFlag) != 0) return true;
    const CharacterVariantB* carrier = CharacterVariantB::Cast(character);
    if (carrier == nullptr) return false;
    const Character* owner = CharacterVariantB::GetOwnerCharacter(carrier);
    return owner != nullptr &&
           (HasBlockingComponent(owner) || (owner->tierFlags & Character::kTierExcludedFlag) != 0);
}

float DistanceWithPenalty(const TierPass& pass, Character* character) {
    if (pass.player == nullptr) return 0.0f;
    const Vec4& a = character->transform.position;
    const Vec4& b = pass.player->transform.position;
    float distance =
        std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    // The threshold is tested once, on the bare distance, and the two penalties add up: at 31 with
    // both, the result is 131, while at 30 exactly it stays 30.
    if (!(distance > DetailTiers::kPenaltyThreshold)) return distance;
    if (Character::GetFlagB(character)) distance += DetailTiers::kPenalty;
    if (!Character::IsTierEligible(EntityHandle::FromEntity(character))) distance += DetailTiers::kPenalty;
    return distance;
}

bool TakesTierZero(const Character* character, uint8_t queryByte) {
    if (queryByte != 0) return true;
    if (character->stateWord == 1 && (character->modeWord & 3) != 0) return true;
    uint64_t module = 0;
    return *Character::GetActiveModuleId(character, &module) == DetailTiers::kTierZeroModuleId;
}

void AddFixed(TierPass* pass, Character* character, int32_t tier, bool counted) {
    if (pass->fixedCount == kEntityPoolCapacity) return;
    pass->fixed[pass->fixedCount++] = {static_cast<float>(tier), tier, character->GetMode(), character};
    // Only a counted record uses up capacity. The range test keeps an odd fixed tier from writing
    // outside `counts`.
    if (counted && tier >= 0 && tier < kTierCount) ++pass->counts[tier];
}

void AddCandidate(TierPass* pass, Character* character) {
    if (pass->candidateCount == kEntityPoolCapacity) return;
    pass->candidates[pass->candidateCount++] = {DistanceWithPenalty(*pass, character), 0,
                                                character->GetMode(), character};
}

void Gather(TierPass* pass, Character* character) {
    if (IsSkipped(character)) return;
    uint8_t queryByte = 0;
    character->NamedQuery(DetailTiers::kTierQueryKey, &queryByte);
    // A managed character with a fixed tier keeps it and takes up room there. A managed one
    // without a fixed tier goes straight to the candidates, even if the query byte is set, since
    // the tier-zero test is for unmanaged characters. Those get tier 0 uncounted, so they take no
    // place from the candidates.
    if (character->tierManaged != 0 && character->fixedTier != Character::kNoFixedTier) {
        AddFixed(pass, character, character->fixedTier, true);
        return;
    }
    if (character->tierManaged == 0 && TakesTierZero(character, queryByte)) {
        AddFixed(pass, character, 0, false);
        return;
    }
    AddCandidate(pass, character);
}

void SortCandidates(TierPass* pass) {
    // With no player every distance is 0, so the pool order stands.
    if (pass->player == nullptr || pass->candidateCount < 2) return;
    ZoneRecord zone{"detail tier order", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    SortRecords24(reinterpret_cast<CandidateSortRecord*>(pass->candidates), pass->candidateCount,
                  CompareFloat);
    ZoneScope::End(&scope);
}

void FillTiers(TierPass* pass) {
    for (uint32_t i = 0; i < pass->candidateCount; ++i) {
        TierRecord& record = pass->candidates[i];
        // Takes the first tier with room; the scan stops at 3 without testing its capacity, so the
        // last tier absorbs the overflow. With capacities {2, 3, 4} and one counted fixed record
        // in tier 0, the first candidate gets 0, the next three 1, the next four 2 and later ones
        // 3, if allowed.
        int32_t tier = 0;
        while (tier < kTierCount - 1 && pass->counts[tier] >= pass->capacities[tier]) ++tier;
        const bool mayTakeThree =
            EngineModeFlag == 0 && Character::MayTakeTierThree(record.character) && pass->player != nullptr;
        // This can push tier 2 past its capacity, which is why the scan compares with >= and not
        // ==.
        if (tier == 3 && !mayTakeThree) tier = 2;
        record.tier = tier;
        ++pass->counts[tier];
    }
}

void ShareTiersInGroups(TierPass* pass) {
    Character* characters[2 * kEntityPoolCapacity];
    int32_t tiers[2 * kEntityPoolCapacity];
    uint32_t count = 0;
    for (uint32_t i = 0; i < pass->fixedCount; ++i, ++count) {
        characters[count] = pass->fixed[i].character;
        tiers[count] = pass->fixed[i].tier;
    }
    for (uint32_t i = 0; i < pass->candidateCount; ++i, ++count) {
        characters[count] = pass->candidates[i].character;
        tiers[count] = pass->candidates[i].tier;
    }
    // Both lists go in together so that a fixed character can pull linked candidates down, and the
    // reverse. The results are read back in the same order, fixed first. `counts` is not updated,
    // so capacities limit the filling and not the final tiers.
    DetailTiers::ShareTiersInGroups(characters, tiers, count);
    count = 0;
    for (uint32_t i = 0; i < pass->fixedCount; ++i) pass->fixed[i].tier = tiers[count++];
    for (uint32_t i = 0; i < pass->candidateCount; ++i) pass->candidates[i].tier = tiers[count++];
}

void Apply(WorldEntityManager* m, const TierRecord& record) {
    Character* character = record.character;
    // Messages and switches happen only on a change of tier. Entering 3 sends its message before
    // the binding component goes off; the other branch turns the component on before sending. That
    // branch also runs for moves such as 0 to 1.
    if (record.tier == character->currentTier) return;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    TypedValue reply;
    bool componentFlag = true;
    if (record.tier == 3) {
        SendNamedMessage(&reply, handle, DetailTiers::kEnterTierThreeMessage, EntityHandle{});
        Population::LowerEntity(character, 1);
        Population::SwitchBindingComponent(character, false);
        character->bindingComponentOn = 0;
    } else {
        Population::SwitchBindingComponent(character, true);
        character->bindingComponentOn = 1;
        SendNamedMessage(&reply, handle, DetailTiers::kLeaveTierThreeMessage, EntityHandle{});
        componentFlag = record.tier != 0;
    }
    character->presentationFlag = componentFlag ? 1 : 0;
    // Also refiles the character: tiers 0 and 1 under bank 0, tier 2 under bank 1, and tier 3 off
    // the admitted list.
    WorldEntityManager::SetEntityLevel(m, character, record.tier);
}

}  // namespace

void DetailTiers::ShareTiersInGroups(Character* const* characters, int32_t* tiers, uint32_t count) {
    if (!Check(count <= 2 * kEntityPoolCapacity, "count <= 2 * kEntityPoolCapacity",
               "too many characters to share tiers"))
        return;
    WorldEntity* entities[2 * kEntityPoolCapacity] = {};
    uint32_t parent[2 * kEntityPoolCapacity];
    int32_t best[2 * kEntityPoolCapacity];
    for (uint32_t i = 0; i < count; ++i) {
        entities[i] = characters[i];
        parent[i] = i;
        best[i] = kTierCount - 1;
    }
    WorldEntityManager::JoinGroupMembers(entities, count, parent);
    auto root = [&parent](uint32_t i) {
        while (parent[i] != i) i = parent[i];
        return i;
    };
    // Each group's minimum must be complete before any tier is overwritten, hence two loops. With
    // the first two of {2, 0, 3} joined, the result is {0, 0, 3}. Starting `best` at 3 also caps a
    // larger input.
    for (uint32_t i = 0; i < count; ++i) best[root(i)] = std::min(best[root(i)], tiers[i]);
    for (uint32_t i = 0; i < count; ++i) tiers[i] = best[root(i)];
}

void WorldEntityManager::AssignDetailTiers(WorldEntityManager* m, std::source_location loc) {
    const FrameState* clock = GetFrameState();
    // A frame with no time step leaves all tiers as they are.
    if (clock == nullptr || clock->frameStepSeconds == 0.0f) return;
    const ScopedSharedLock hold(&m->worldLock, loc);
    TierPass pass;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    for (int32_t t = 0; t < 3; ++t) pass.capacities[t] = settings->tierCapacities[t];
    pass.capacities[3] = DetailTiers::kTierThreeCapacity;
    pass.player = GetPlayerCharacter();

    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, m, EntityFilter::Default, loc);
    while (!it.AtEnd()) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it, loc);
        if (Character* character = Character::Cast(handle.ResolveAndTouch())) Gather(&pass, character);
        EntityPoolIterator::NextSetBit(&it);
        EntityPoolIterator::SkipFiltered(&it, loc);
    }
    SortCandidates(&pass);
    FillTiers(&pass);
    ShareTiersInGroups(&pass);
    for (uint32_t i = 0; i < pass.fixedCount; ++i) Apply(m, pass.fixed[i]);
    for (uint32_t i = 0; i < pass.candidateCount; ++i) Apply(m, pass.candidates[i]);
}
