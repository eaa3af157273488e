/*
 * Runs one frame of the world in a fixed order: choose characters to retire, promote pending
 * records, mark entities near or far around the player, tick knowledge, step the characters, then
 * run the issue and results loops. Retirement has two stages: a pool walk under the shared world
 * lock gathers candidates into the manager's pending action list, and a second loop outside that
 * lock settles an action for them. The rest of the frame runs under one shared hold of the same
 * lock. Pool walks go through one helper that leaves locking to its caller.
 */
#include "world/world_update.h"

#include <cmath>

#include "character/class/character.h"
#include "engine/animation/animation.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "world/character_reads.h"
#include "world/tracker/sort.h"
#include "world/world_developer_hooks.h"
#include "world/world_entity_manager.h"

float FarLimitDistance = WorldUpdate::kDefaultFarLimitDistance;
uint32_t FarLimitCount = WorldUpdate::kDefaultFarLimitCount;

namespace WorldUpdate {

void ResetLimits() {
    FarLimitDistance = kDefaultFarLimitDistance;
    FarLimitCount = kDefaultFarLimitCount;
}

}  // namespace WorldUpdate

namespace {

using WorldUpdate::kAnimationBindingKey;

// Only characters are entered into the pool, so the passes call character operations
// without a class test.
Character* AsCharacter(WorldEntity* entity) {
    return static_cast<Character*>(entity);
}

enum class Resolution { Plain, Touch };

// Walks the pool with `filter`; the caller holds the world lock.
template <typename Visit>
void WalkPool(WorldEntityManager* m, uint32_t filter, Resolution resolution, Visit&& visit,
              std::source_location loc = std::source_location::current()) {
    // The end position is taken once, before the first visit. Moving on takes two calls:
    // NextSetBit goes to the next occupied record and knows nothing of the filter, so SkipFiltered
    // must follow it or the visitor would be handed records the filter excludes. Handles that no
    // longer resolve are passed over silently.
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, m, filter, loc);
    const EntityPoolIterator end = EntityPool::End(m);
    while (it.index != end.index) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it, loc);
        WorldEntity* entity = resolution == Resolution::Touch ? handle.ResolveAndTouch() : handle.Resolve();
        if (entity != nullptr) visit(entity, handle);
        EntityPoolIterator::NextSetBit(&it);
        EntityPoolIterator::SkipFiltered(&it, loc);
    }
}

// Every occupied record becomes visible to walks that skip pending records.
void PromotePending(WorldEntityManager* m, std::source_location loc = std::source_location::current()) {
    EntityPoolIterator it;
    // The walk has to be unfiltered, since a filter that skips pending records would miss the very
    // ones to be promoted.
    EntityPoolIterator::InitUnfiltered(&it, &m->entityPool);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&m->entityPool, &end);
    for (; it.index != end.index; EntityPoolIterator::NextSetBit(&it)) {
        EntityPoolIterator::Record(&it, loc)->pending = 0;
    }
}

// The count limit is tested first and holds whatever the distance. With the defaults of 120 and
// 12, places 0 to 11 are near up to a squared distance of 14400, and place 12 is far even at
// distance 0. A distance limit of 0 turns off only the distance test.
bool IsFarAt(float squaredDistance, uint32_t place) {
    if (place >= FarLimitCount) return true;
    if (FarLimitDistance == 0.0f) return false;
    // A distance that is not a number fails the comparison and counts as greater.
    return !(squaredDistance <= FarLimitDistance * FarLimitDistance);
}

void OrderByDistance(WorldEntityManager* m, const WorldEntity* player) {
    Transform playerWorld;
    Transform::GetWorld(&player->transform, &playerWorld);
    FloatKeyRecord records[kEntityPoolCapacity];
    uint32_t count = 0;
    WalkPool(m, EntityFilter::All, Resolution::Touch, [&](WorldEntity* entity, const EntityHandle&) {
        // Once the array is full, further entities are left out and keep the far mark they already
        // had.
        if (!entity->IsDistanceManaged() || count == kEntityPoolCapacity) return;
        Transform world;
        Transform::GetWorld(&entity->transform, &world);
        records[count++] = {entity, DistanceSquared3(world.position, playerWorld.position)};
    });
    if (count >= 2) {
        ZoneRecord zone{"world distance order", 0, 0};
        ZoneScope scope;
        ZoneScope::Begin(&scope, 1, &zone);
        SortByFloatKey(records, count);
        ZoneScope::End(&scope);
    }
    // The index after sorting is the entity's place, so this loop relies on the records being in
    // order of distance.
    for (uint32_t j = 0; j < count; ++j) {
        Entity::SetFar(static_cast<WorldEntity*>(records[j].item), IsFarAt(records[j].key, j));
    }
}

bool QualifiesForRetirement(const Character* character) {
    return character->IsOutOfAction() && character->HoldOffFrames <= 0 &&
           character->typeKey != WorldUpdate::kExcludedTypeKey &&
           HasTag(character, WorldUpdate::kRetirementTag) && !character->IsBusy();
}

// Passes when the mode flag is 0 or the entity has no sync record. Otherwise the value must exceed
// the threshold, so exactly 0.5 does not pass.
bool IsSynced(const WorldEntity* entity) {
    if (EngineModeFlag == 0) return true;
    const SyncRecord* record = Entity::GetSyncRecord(entity);
    return record == nullptr || record->value > WorldUpdate::kSyncThreshold;
}

// Leaves the entry at kNone unless every condition holds. The handle is resolved again because the
// lock was released after collection and the entity may be gone.
void DecideRetirement(WorldEntityManager* m, PendingEntityAction* entry) {
    WorldEntity* entity = entry->handle.ResolveAndTouch();
    if (entity == nullptr) return;
    Character* character = AsCharacter(entity);
    // The binding question is asked before PrepareRetirement and readiness after it. All of these
    // calls run even when the character cannot take a binding, so moving the early return up would
    // skip the preparation.
    const bool can = character->CanTakeBinding();
    Entity::PrepareRetirement(character);
    const bool ready = Entity::IsReadyForRetirement(character);
    const bool blocked = HasBlockingComponent(character);
    const bool synced = IsSynced(character);
    if (!can) return;
    if ((character->flags2 & Character::kBindingBlockedFlag) != 0 || !ready || !synced || blocked) return;
    const CharacterStateRecord* state = character->GetStateRecord();
    // A set state at level 25 or higher keeps the character; level 24 does not.
    if (state->IsSet() && state->GetLevel() >= WorldUpdate::kKeepStateLevel) return;
    entry->action = WorldEntityManager::AttachAnimationBinding(m, character) ? PendingEntityAction::kReplace
                                                                             : PendingEntityAction::kDestroy;
}

}  // namespace

void WorldEntityManager::Update(WorldEntityManager* m) {
    if (WorldDeveloperStep step = GetWorldDeveloperHooks().inspectorStep) step();
    // Takes the world lock itself, so it runs before the hold below.
    CollectPendingActions(m);

    const ScopedSharedLock hold(&m->worldLock);
    PromotePending(m);
    // Without a player there is no reference point, and the far marks stay as they were.
    if (const WorldEntity* player = GetPlayerCharacter()) OrderByDistance(m, player);
    WalkPool(m, EntityFilter::All, Resolution::Touch, [](WorldEntity* entity, const EntityHandle&) {
        Character* character = AsCharacter(entity);
        Character::TickKnowledge(character, character);
    });
    // Every knowledge tick has finished before the first world step begins.
    WalkPool(m, EntityFilter::All, Resolution::Touch,
             [](WorldEntity* entity, const EntityHandle&) { Character::WorldStep(AsCharacter(entity)); });
    RunIssueLoop(m);
    RunResultsLoop(m);
}

void WorldEntityManager::CollectPendingActions(WorldEntityManager* m) {
    const FrameState* clock = GetFrameState();
    // With no clock or a zero step, the pending list and its count stay as the last collection
    // left them.
    if (clock == nullptr || clock->frameStepSeconds == 0.0f) return;
    m->pendingActionCount = 0;
    {
        const ScopedSharedLock hold(&m->worldLock);
        WalkPool(m, EntityFilter::All, Resolution::Plain,
                 [m](WorldEntity* entity, const EntityHandle& handle) {
                     if (!QualifiesForRetirement(AsCharacter(entity))) return;
                     // Candidates beyond the capacity are dropped for this frame; the list is
                     // rebuilt from empty at the next collection.
                     if (m->pendingActionCount == static_cast<int32_t>(kPendingActionCapacity)) return;
                     m->pendingActions[m->pendingActionCount++] = {handle, PendingEntityAction::kNone};
                 });
    }
    for (int32_t i = 0; i < m->pendingActionCount; ++i) DecideRetirement(m, &m->pendingActions[i]);
}

// True means the component's reference resolved, which the caller turns into kReplace; false
// becomes kDestroy. The flags are set on the component whether or not the binding was kept.
bool WorldEntityManager::AttachAnimationBinding(WorldEntityManager* /*manager*/, WorldEntity* entity) {
    if (entity == nullptr) return false;
    BindingComponent* component = Entity::GetBindingComponent(entity);
    if (component == nullptr || ComponentRef::Resolve(&component->ref) == nullptr) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    // Bindings come from the current heap: the binding heap's id lies outside the registry.
    AnimationBinding* binding = AnimationBinding::Construct(MemAlloc(sizeof(AnimationBinding)));
    AnimationBinding::Bind(binding, component);
    // A binding the component does not keep would be owned by no one.
    if (!AnimationComponent::AddBinding(animation, kAnimationBindingKey, binding) && binding != nullptr) {
        MemFree(binding, sizeof(AnimationBinding));
    }
    component->flags |= WorldUpdate::kBindingFlags;
    return true;
}
