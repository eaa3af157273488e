/*
 * Runs the world's late work over its characters. LatePass waits for the tracker's jobs, then
 * holds the world lock to the end while it goes through late ticks, the coordinator, best-subject,
 * knowledge and character passes, and after them the detail tiers, hostile records and spatial
 * hash. The coordinator to character passes run only when the frame advanced or the pause override
 * is set. RunCharacterPass marks bank members before it steps anyone and ends with the
 * nearest-first detail pass.
 */
#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "character/class/character.h"
#include "character/pool_walks.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/entity_targets.h"
#include "engine/world/object_records.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/best_subject_choice.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/queued_script_requests.h"
#include "options/local_player_team.h"
#include "world/character_reads.h"
#include "world/entity_lookup.h"
#include "world/spatial_cell_hash.h"
#include "world/tracker/character_tracker.h"
#include "world/world_entity_manager.h"

// Nonzero runs the gated passes even when the frame step is zero.
uint8_t LatePassesWhilePaused = 0;

namespace {

constexpr uint64_t kStateSuspendedFlag = 0x1;       // bit 0 of the state flags
constexpr uint32_t kKeepsDetailOutOfAction = 0x80;  // bit 7 of the frame flags
constexpr uint8_t kHostileCountTeam = 2;
constexpr uint32_t kKnowledgeBank = 5;
constexpr uint32_t kCharacterPassBank = 3;
constexpr int32_t kSwitchedOnLimit = 2;

// squaredDistance must stay the first member: CompareSquaredDistance reads the start of the entry
// as a float.
struct DistanceEntry {
    float squaredDistance;
    EntityHandle handle;
};

// Entity operations that change a character run inside the engine's update scope.
class UpdateScope {
public:
    explicit UpdateScope(WorldEntity* entity, std::source_location loc = std::source_location::current())
        : entity_(entity), loc_(loc) {
        EntityUpdateScope::Begin(entity_, loc_);
    }
    ~UpdateScope() { EntityUpdateScope::End(entity_, loc_); }
    // A copy would end the same scope twice.
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    WorldEntity* entity_;
    std::source_location loc_;
};

bool IsFrameActive(const Character* character) {
    return (character->flags & Character::kFrameActiveFlag) != 0 &&
           (character->stateFlags & kStateSuspendedFlag) == 0;
}

// Does nothing for a character without knowledge. The update scope opens before the knowledge lock
// is taken and closes after it is released, when the scope object is destroyed.
template <typename Update>
void UnderKnowledgeLock(Character* character, Update&& update) {
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return;
    const UpdateScope scope(character);
    knowledge->Lock.LockExclusive();
    update(knowledge);
    knowledge->Lock.UnlockExclusive();
}

}  // namespace

void WorldEntityManager::LatePass(WorldEntityManager* m) {
    // Waited for before the world lock is taken, so the lock is not held meanwhile.
    CharacterTracker::WaitForAllJobs(GetCharacterTracker());
    Lock::Lock(&m->worldLock);
    {
        static ProfileRecord record{"late world pass"};
        const ScopedProfile profile(&record);
        if (Character* player = Character::Cast(GetPlayerCharacter())) DrawTrace(&m->traceObject, player);
        ReadStateStream(m);
        CollectNavResults(m);
        // Started in phase 2; it must be done before the hash and the tiers are rebuilt.
        WaitAndReleaseCounter(&m->jobCounters[WorldJob::PointSampler], 0, 0);
    }
    // This frame's perception has read the marked stimuli; they leave the ring here.
    StimulusRing::RetireConsumed(GetStimulusRing());
    {
        static ProfileRecord record{"late world ticks"};
        const ScopedProfile profile(&record);
        // Late ticks stand outside the step test below, so a zero frame step does not hold them
        // back.
        WalkCharacters(m, &m->worldLock, [](Character* character) {
            if (!IsActiveThisFrame(character)) return;
            character->LateTick();
        });
        if (m->lastFrameStep > 0.0f || LatePassesWhilePaused != 0) {
            RunCoordinatorPass(m);
            RunBestSubjectPass(m);
            RunKnowledgeBankPass(m);
            RunKnowledgeModePass(m);
            RunCharacterPass(m);
        }
    }
    QueuedScriptRequests::Publish(GetQueuedScriptRequests());
    AssignDetailTiers(m);
    RunHostileRecordPass(m);
    RebuildSpatialHash(m);
    AdvanceRotation(m, 1, 1);
    Lock::Unlock(&m->worldLock);
}

void WorldEntityManager::RunCharacterPass(WorldEntityManager* m) {
    EntityHandle ring[EntityHandleRing::kCapacity];
    uint32_t ringCount = 0;
    const AdmittedEntityVector& admitted = m->admittedEntities;
    for (uint32_t i = 0; i < admitted.count && ringCount < EntityHandleRing::kCapacity; ++i) {
        // Gathers the bank's admitted handles in storage order; those beyond the ring's capacity
        // do not count as members.
        if (admitted.storage[i].bank == kCharacterPassBank) ring[ringCount++] = admitted.storage[i].handle;
    }
    m->hostileCount = 0;
    // No lock is passed; LatePass already holds the world lock around this pass.
    WalkCharacters(m, nullptr, [&](Character* character) {
        if (!IsFrameActive(character)) return;
        bool member = false;
        const EntityHandle handle = character->GetHandle();
        for (uint32_t i = 0; i < ringCount && !member; ++i) member = ring[i] == handle;
        {
            const UpdateScope scope(character);
            Character::MarkBankMember(character, member);
        }
        if (!Character::HasDistinguishedLookupEntry(character) &&
            TeamRelations::Test(character->team, kHostileCountTeam)) {
            ++m->hostileCount;
        }
    });
    // A second walk, so every membership mark and the final hostileCount are in place before the
    // first LateStep.
    WalkCharacters(m, nullptr, [](Character* character) {
        if (!IsFrameActive(character) || !character->IsActive()) return;
        const UpdateScope scope(character);
        Character::LateStep(character);
    });
    RunNearestFirstPass(m);
}

void WorldEntityManager::RunNearestFirstPass(WorldEntityManager* m) {
    EntityHandle handles[kEntityPoolCapacity];
    DistanceEntry entries[kEntityPoolCapacity];
    const Vec4 viewPoint = ViewPositions::Get(0);
    int32_t count = 0;
    {
        const ScopedSharedLock hold(&m->worldLock);
        count = GatherWorldHandles(handles, kEntityPoolCapacity);
        for (int32_t i = 0; i < count; ++i) {
            const WorldEntity* entity = handles[i].Resolve();
            // An entity that no longer resolves gets the largest distance and sorts to the back.
            entries[i] = {
                entity == nullptr ? FLT_MAX : DistanceSquared3(entity->transform.position, viewPoint),
                handles[i]};
        }
    }
    if (count > 1)
        std::qsort(entries, static_cast<size_t>(count), sizeof(DistanceEntry), CompareSquaredDistance);

    int32_t switchedOn = 0;
    for (int32_t i = 0; i < count; ++i) {
        Character* character = Character::Cast(entries[i].handle.ResolveAndTouch());
        if (character == nullptr) continue;
        // Characters skipped here or at the unit test below are given no new detail setting and
        // use none of the limit.
        if (character->IsOutOfAction() && (character->frameFlags & kKeepsDetailOutOfAction) == 0) continue;
        CharacterDetailUnit* unit = character->GetDetailUnit();
        if (unit == nullptr || unit->IsLocked()) continue;
        const bool blocked = character->IsDetailBlocked();
        const uint64_t targetId = character->GetDetailTargetId();
        // Blocked units are switched off without using the limit: with five eligible and the
        // second blocked, the first and third go on and the other three off.
        if (switchedOn < kSwitchedOnLimit && !blocked) {
            unit->SetDetail(true, targetId);
            ++switchedOn;
        } else {
            unit->SetDetail(false, targetId);
        }
    }
}

void WorldEntityManager::RunKnowledgeBankPass(WorldEntityManager* m) {
    EntityHandle selected[kEntityPoolCapacity];
    int32_t count = 0;
    {
        const ScopedSharedLock hold(&m->worldLock);
        const int32_t first = SelectFromBank(m, kKnowledgeBank, selected, kEntityPoolCapacity, 3);
        // Appends behind the first selection and is given only the capacity that is left, so the
        // two share one array.
        const int32_t second =
            SelectFromBank(m, kKnowledgeBank, selected + first, kEntityPoolCapacity - first, -12);
        // Only the second selection moves the rotation: 2 and 5 selected advance it by 5, while 7
        // are stepped.
        AdvanceRotation(m, kKnowledgeBank, static_cast<uint32_t>(second));
        count = first + second;
    }
    for (int32_t i = 0; i < count; ++i) {
        Character* character = Character::Cast(selected[i].ResolveAndTouch());
        if (character == nullptr) continue;
        // Decided before the knowledge lock is taken, then passed in by value.
        const bool canAct = Character::CanActNow(character);
        UnderKnowledgeLock(character, [canAct](ActorKnowledge* knowledge) {
            if (canAct) {
                knowledge->PhaseStepA();
            } else {
                knowledge->PhaseStepB();
            }
        });
    }
    // A separate loop, so every selected character is through step A or B before any runs step C.
    // CanActNow is asked again here, not remembered from the first loop.
    for (int32_t i = 0; i < count; ++i) {
        Character* character = Character::Cast(selected[i].ResolveAndTouch());
        if (character == nullptr || !Character::CanActNow(character)) continue;
        UnderKnowledgeLock(character, [](ActorKnowledge* knowledge) { knowledge->PhaseStepC(); });
    }
}

void WorldEntityManager::RunKnowledgeModePass(WorldEntityManager* m) {
    // Goes by mode over the walked characters, whether or not the bank pass selected them.
    WalkCharacters(m, &m->worldLock, [](Character* character) {
        if (character->GetMode() != 3) return;
        UnderKnowledgeLock(character, [](ActorKnowledge* knowledge) { knowledge->PhaseStepB(); });
    });
}

void WorldEntityManager::RunCoordinatorPass(WorldEntityManager* /*m*/) {
    static ProfileRecord record{"coordinators"};
    const ScopedProfile profile(&record);
    CoordinatorRegistry::StepAll(GetCoordinatorRegistry());
}

void WorldEntityManager::RunBestSubjectPass(WorldEntityManager* m) {
    uint8_t localTeam;
    GetLocalPlayerTeam(&localTeam);
    // The team is read once and captured by value, so the whole walk tests against one team.
    WalkCharacters(m, &m->worldLock, [localTeam](Character* character) {
        if (!TeamRelations::Test(character->team, localTeam) || !IsFrameActive(character)) return;
        if (character->IsOutOfAction() || character->bestSubject == nullptr) return;
        BestSubjectChoice::Choose(character->bestSubject);
    });
}

void WorldEntityManager::RunHostileRecordPass(WorldEntityManager* m) {
    static ProfileRecord record{"hostile records"};
    const ScopedProfile profile(&record);
    uint8_t localTeam;
    GetLocalPlayerTeam(&localTeam);
    // LatePass calls this outside the step test, so unlike the best-subject pass it also runs when
    // the frame step is zero.
    WalkCharacters(m, &m->worldLock, [localTeam](Character* character) {
        if (!TeamRelations::Test(character->team, localTeam) || !IsFrameActive(character)) return;
        if (character->IsOutOfAction()) return;
        character->StepKeyedRecords();
    });
}

void WorldEntityManager::RebuildSpatialHash(WorldEntityManager* m) {
    SpatialCellHash* hash = m->spatialHash;
    // A world without a hash, or with one that has no capacity, skips the rebuild.
    if (hash == nullptr || hash->capacity == 0) return;
    SpatialCellHash::Clear(hash);
    // All takes dormant entities too but leaves pending ones out, as it lacks IncludePending.
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [hash](WorldEntity* entity) {
        Transform world;
        // Cells are chosen by world position, not by the entity's own transform.
        Transform::GetWorld(&entity->transform, &world);
        uint32_t position;
        SpatialCellHash::Insert(hash, &position, SpatialCellHash::CoordsOf(hash, world.position),
                                entity->GetHandle());
        return true;
    });
}

int32_t WorldEntityManager::CompareSquaredDistance(const void* a, const void* b) {
    // Compares instead of subtracting: 0.25 and 0.5 differ by a fraction that would truncate to 0
    // as an int. Equal distances return 0, and qsort leaves their order open.
    const float x = *static_cast<const float*>(a);
    const float y = *static_cast<const float*>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}
