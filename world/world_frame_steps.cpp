/*
 * Runs the world manager's share of a frame: it starts background jobs, walks the characters and
 * picks a few of them for extra work. KickPhase2Jobs waits for the stream writer that
 * KickStateStreamJob started, then starts the interaction job; StepPhase2 waits for that one
 * partway through, so its earlier steps overlap the job. StepPhase7 runs pending actions and then
 * hands out priority marks. Several steps spread work over frames through time stamps or rotating
 * offsets. worldLock guards the walks, and auxLock2 guards the table of targeted objects.
 */
#include <cmath>
#include <cstdint>

#include "character/character_fwd.h"
#include "character/core/character_group_registry.h"
#include "character/pool_walks.h"
#include "character/variants/character_variants.h"
#include "engine/platform/session.h"
#include "engine/render/frame_objects.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "engine/world/world_records.h"
#include "entities/appstate/app_state.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/navigation.h"
#include "options/frame_state.h"
#include "options/player_record80.h"
#include "world/character_reads.h"
#include "world/entity_lookup.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/player_threat_record.h"
#include "world/world_entity_manager.h"

// Rewritten by KickInteractionJob before it starts the job: 1 when there is a player character
// with kPlayerTagEntry, otherwise 0.
uint8_t PlayerTagFlag = 0;

namespace {

constexpr uint64_t kPlayerTagRecordName = 0x82d1129b6adf5b28;
constexpr uint64_t kRefreshExcludedType = 0xf07b7be1af8da426;
constexpr uint64_t kAmbientExcludedType = 0xe0b75b19922bd249;
constexpr uint64_t kAmbientEvent = 0x4697761c6a8aaf42;

// The spacings are 32.32 fixed point, with the whole part in the upper 32 bits: 0x5dc is 1500,
// shifted left by 32. They are compared with differences of time stamps, which must use the same
// format.
constexpr int64_t kAmbientEventSpacing = 0x5dc00000000;       // 1500 units
constexpr int64_t kAmbientCharacterSpacing = 0x465000000000;  // 18000 units
constexpr int64_t kAmbientHoldSpacing = 0x119400000000;       // 4500 units
constexpr float kAmbientMaxDistance = 40.0f;
constexpr float kAmbientDistanceScale = 1.0f;
constexpr float kTargetedObjectDistanceLimit = 30.0f;

constexpr uint32_t kPriorityMarkPlaces = 4;

// The record registered beside the engine under the player-tag record's name.
struct PlayerTagRecord {
    uint8_t* flag;
} playerTagRecord{&PlayerTagFlag};

// The lambda runs while this constant is initialised, so the registration needs no caller; the
// bool only gives it something to initialise.
const bool playerTagRecordRegistered = [] {
    NameRegistry::Register(kPlayerTagRecordName, &playerTagRecord);
    return true;
}();

// A missing frame state counts as a stopped clock, so KickPhase2Jobs then starts no point sampler
// job.
bool GameClockRuns() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr && clock->timeScale != 0.0f;
}

bool IsKindOf(const WorldEntity* entity, uint64_t typeHash) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

void InteractionJobEntry(uint64_t argument) {
    WorldEntityManager::RunInteractionJob(reinterpret_cast<WorldEntityManager*>(argument));
}

void PointSamplerJobEntry(uint64_t argument) {
    WorldEntityManager::StepPointSampler(reinterpret_cast<WorldEntityManager*>(argument));
}

void StateStreamJobEntry(uint64_t argument) {
    WorldEntityManager::WriteStateStream(reinterpret_cast<WorldEntityManager*>(argument));
}

// Starts one job on queue 4 with its counter in `slot`, on the calling worker: the job is short
// beside moving the world's data to another worker. A job still running from an earlier start
// is waited for first, so its counter is never overwritten while live.
void KickWorldJob(WorldEntityManager* m, int32_t slot, JobEntry entry, JobCounter* prerequisite) {
    WaitAndReleaseCounter(&m->jobCounters[slot]);
    JobDescriptor descriptor{};
    // The manager travels as a plain integer that the entry function casts back, so it must stay
    // alive until this slot's counter has been waited for.
    PrepareJob(&descriptor, entry, reinterpret_cast<uint64_t>(m));
    AddJobPrerequisite(&descriptor, prerequisite);
    KickJob(&descriptor, 1, &m->jobCounters[slot], 4, JobSystem::CurrentWorkerMask(), 1);
}

// The two oldest refresh stamps of one pass, oldest first.
struct StalestPicks {
    EntityHandle handles[2];
    int64_t stamps[2] = {INT64_MAX, INT64_MAX};

    // Keeps the two smallest stamps in order during one walk. Offered 50, 30 and 40, it holds 50,
    // then 30 and 50, then 30 and 40. The comparisons are strict, so among equal stamps the
    // earlier offer keeps its place.
    void Offer(const Character* character) {
        const int64_t stamp = character->refreshStamp;
        if (stamp < stamps[0]) {
            // The old first pick moves down before it is overwritten, because it is now the second
            // oldest.
            handles[1] = handles[0];
            stamps[1] = stamps[0];
            handles[0] = character->GetHandle();
            stamps[0] = stamp;
        } else if (stamp < stamps[1]) {
            handles[1] = character->GetHandle();
            stamps[1] = stamp;
        }
    }
};

bool TakesPartInRefresh(const Character* character, bool inViewPass) {
    return !character->IsOutOfAction() && !character->SkipsRefresh() &&
           !IsKindOf(character, kRefreshExcludedType) && Entity::IsInView(character) == inViewPass;
}

// The distance at which `character` qualifies for the ambient event, or a negative value.
float AmbientDistance(const Character* character, int64_t now) {
    if (IsKindOf(character, kAmbientExcludedType)) return -1.0f;
    // This spacing is per character and comes on top of the world-wide one that RaiseAmbientEvent
    // tests first.
    if (now - character->eventStamp < kAmbientCharacterSpacing) return -1.0f;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary == nullptr) return -1.0f;
    EntityHandle subject;
    const Character* known = Character::Cast(primary->GetSubjectHandle(&subject)->Resolve());
    if (known == nullptr || !TeamRelations::Test(character->team, known->team)) return -1.0f;
    if (CharacterVariantB::CastAny(const_cast<Character*>(known)) != nullptr) {
        if (NowOf(known) - character->holdStamp < kAmbientHoldSpacing) return -1.0f;
    }
    Vec4 probe;
    known->GetProbePosition(&probe);
    const float nav = Character::NavDistanceTo(character, probe, 0);
    // A navigation distance wins over the straight line whenever there is one: at 10 units in a
    // straight line but 55 by navigation, the result is 55, which is beyond kAmbientMaxDistance.
    if (nav != kNoNavDistance) return nav;
    return std::sqrt(DistanceSquared3(character->transform.position, known->transform.position)) *
           kAmbientDistanceScale;
}

// The per-player records as far as service 0 counts players, then the groups. The table holds
// kPlayerCount records; a larger count stops there.
void StepPlayersAndGroups() {
    AppState* app = AppState::Get();
    const int32_t players = app != nullptr ? app->GetPlayerCount(0) : 0;
    for (int32_t i = 0; i < players && i < PlayerRecord80::kPlayerCount; ++i)
        PlayerRecord80::Step(PlayerRecord80::ByIndex(i));
    CharacterGroupRegistry::Update(GetCharacterGroupRegistry());
}

}  // namespace

void WorldEntityManager::KickStateStreamJob(WorldEntityManager* m) {
    KickWorldJob(m, WorldJob::StateStream, StateStreamJobEntry, nullptr);
}

void WorldEntityManager::KickPhase2Jobs(WorldEntityManager* m) {
    WaitAndReleaseCounter(&m->jobCounters[WorldJob::StateStream]);
    KickInteractionJob(m);
    // With EngineModeFlag at zero the clock alone decides; otherwise the sampler also needs this
    // session to be the authority.
    if (GameClockRuns() && (EngineModeFlag == 0 || Session::IsAuthority())) KickPointSamplerJob(m);
    RunEngineStepOnAll(m);
    CollectTargetedObjects(m);
    WalkCharacters(m, &m->worldLock, [](Character* character) {
        if (character->controller != nullptr) character->controller->PhaseStep();
    });
}

void WorldEntityManager::KickInteractionJob(WorldEntityManager* m) {
    const WorldEntity* player = GetPlayerCharacter();
    PlayerTagFlag = player != nullptr && HasTag(player, kPlayerTagEntry) ? 1 : 0;
    // The prerequisite holds the job back until the engine work it counts has ended. The sampler
    // and stream jobs pass null and have no such wait.
    KickWorldJob(m, WorldJob::Interaction, InteractionJobEntry, EngineWorkCounter);
}

void WorldEntityManager::KickPointSamplerJob(WorldEntityManager* m) {
    KickWorldJob(m, WorldJob::PointSampler, PointSamplerJobEntry, nullptr);
}

void WorldEntityManager::RunInteractionJob(WorldEntityManager* m) {
    UpdateInteractionRequests(m);
    ReleaseInteractionRequests(m);
}

void WorldEntityManager::StepPhase2(WorldEntityManager* m) {
    // Held for the whole step. RefreshStalestCharacters takes the same lock shared again, so
    // nested shared holds must work, and nothing called from here may ask for it exclusively.
    const ScopedSharedLock hold(&m->worldLock);
    if (EngineWorldList* list = GetEngineWorldList()) list->count = 0;
    DrawPlayerProbeLines(m);
    DispatchRandomActions(m);
    DispatchBroadcastActions(m);
    WalkCharacters(m, &m->worldLock, [](Character* character) { Character::FrameStep(character); });
    RefreshStalestCharacters(m);
    Navigation::FrameStep();
    UpdateNavAgentModes(m);
    // The steps above run beside the interaction job and can't count on its results; a step that
    // needs it finished belongs below this wait.
    WaitAndReleaseCounter(&m->jobCounters[WorldJob::Interaction]);
    RaiseAmbientEvent(m);
    StepPlayersAndGroups();
    UpdatePlayerThreatRecords();
    CharacterTracker::Update(GetCharacterTracker());
}

void WorldEntityManager::StepPhase7(WorldEntityManager* m) {
    ProcessPendingActions(m);

    EntityHandle selected[kEntityPoolCapacity];
    const int32_t count = SelectFromBank(m, 2, selected, kEntityPoolCapacity, -1);
    for (int32_t i = 0; i < count; ++i) {
        Character* character = Character::Cast(selected[i].ResolveAndTouch());
        if (character == nullptr || !IsActiveThisFrame(character)) continue;
        // The place in the list decides, and skipped entries still use theirs: with six results
        // and number 2 inactive, 0, 1 and 3 are marked, 4 and 5 are cleared, and 2 keeps the mark
        // it had.
        character->SetPriorityMark(static_cast<uint32_t>(i) < kPriorityMarkPlaces);
    }
    {
        const ScopedSharedLock hold(&m->worldLock);
        const uint64_t entities = m->entityPool.inUse;
        // The offset moves on by four, the number of marked places, and wraps at the pool's fill:
        // with 10 in use, 8 becomes 12 % 10 = 2. An empty pool is left out because the modulo
        // would divide by zero.
        if (entities != 0)
            m->rotationOffsets[2] = static_cast<uint32_t>((uint64_t{m->rotationOffsets[2]} + 4) % entities);
    }
    ScanThrowers(m);
}

void WorldEntityManager::ScanThrowers(WorldEntityManager* m) {
    WalkCharacters(m, &m->worldLock, [](Character* character) {
        CharacterVariantD* variant = CharacterVariantD::CastAny(character);
        if (variant == nullptr || !IsActiveThisFrame(variant)) return;
        // The scan needs both conditions: the flag set and IsActionBlocked() true.
        if ((variant->auxFlags & CharacterVariantD::kScansIncomingFlag) == 0 || !variant->IsActionBlocked())
            return;
        CharacterVariantD::ScanIncomingObjects(variant);
    });
}

void WorldEntityManager::CollectTargetedObjects(WorldEntityManager* m) {
    const ScopedSharedLock hold(&m->worldLock);
    // The table is rebuilt in one exclusive hold, so AnyTargetedObjectWithin never sees it half
    // filled. The order is worldLock first, then auxLock2; taking them the other way round
    // elsewhere could deadlock.
    m->auxLock2.LockExclusive();
    m->laneCount = 0;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [m](WorldEntity* entity) {
        EngineObject* target = Entity::GetTargetObject(entity);
        if (target == nullptr) target = static_cast<EngineObject*>(entity->GetCurrentTarget());
        if (target == nullptr || target->kind != EngineObject::kWorldKind) return true;
        // Two entities with the same target add two entries. Returning false once the table is
        // full ends the walk, which keeps the index below kLaneCapacity.
        m->laneTable[m->laneCount++] = ObjectId::Make(target);
        return m->laneCount < kLaneCapacity;
    });
    m->auxLock2.UnlockExclusive();
}

bool WorldEntityManager::AnyTargetedObjectWithin(WorldEntityManager* m, const Vec4& query) {
    m->auxLock2.LockShared();
    bool found = false;
    for (uint32_t i = 0; i < m->laneCount && i < kLaneCapacity && !found; ++i) {
        // The ids date from the last collection, so each is resolved and its kind tested again. A
        // distance of exactly 30 still counts as within.
        const EngineObject* object = ObjectId::Resolve(m->laneTable[i]);
        found = object != nullptr && object->kind == EngineObject::kWorldKind &&
                EngineObject::DistanceTo(object, query, 0) <= kTargetedObjectDistanceLimit;
    }
    m->auxLock2.UnlockShared();
    return found;
}

void WorldEntityManager::UpdateNavAgentModes(WorldEntityManager* m) {
    EntityHandle first;
    const int32_t count = SelectFromBank(m, 0, &first, 1, -1);
    AdvanceRotation(m, 0, 1);
    const WorldEntity* selected = count > 0 ? first.Resolve() : nullptr;
    WalkCharacters(m, &m->worldLock, [selected](Character* character) {
        // Characters that leave here keep the mode they had; among the rest, the selected one gets
        // 1 and the others 0.
        if (character->IsOutOfAction() || !character->IsActive()) return;
        Character::SetNavAgentMode(character, character == selected ? 1 : 0);
    });
}

void WorldEntityManager::RefreshStalestCharacters(WorldEntityManager* m) {
    const FrameState* clock = GetFrameState();
    if (clock == nullptr || clock->timeStep == 0) return;
    const ScopedSharedLock hold(&m->worldLock);
    StalestPicks passes[2];
    // Pass 0 takes the characters in view and pass 1 the others, with two places each. A crowd in
    // view therefore can't starve the rest, and one call refreshes four characters at most.
    for (int32_t pass = 0; pass < 2; ++pass) {
        WalkCharacters(m, &m->worldLock, [&](Character* character) {
            if (TakesPartInRefresh(character, pass == 0)) passes[pass].Offer(character);
        });
    }
    for (const StalestPicks& picks : passes) {
        for (const EntityHandle& handle : picks.handles) {
            Character* character = Character::Cast(handle.ResolveAndTouch());
            if (character == nullptr) continue;
            // The new stamp puts this character behind those with older stamps in later calls;
            // without it the same ones would be picked again and again.
            character->refreshStamp = GetFrameTime();
            character->Refresh(false);
            character->Refresh(true);
        }
    }
}

void WorldEntityManager::RaiseAmbientEvent(WorldEntityManager* m) {
    const int64_t now = GetFrameTime();
    if (now - m->frameStepTime < kAmbientEventSpacing) return;
    EntityHandle chosen;
    float best = kAmbientMaxDistance;
    bool any = false;
    WalkCharacters(m, &m->worldLock, [&](Character* character) {
        const float distance = AmbientDistance(character, now);
        // The test of any lets a distance of exactly 40 win while nothing is chosen. After that
        // only a smaller distance replaces the choice: 40, 12, 12 picks the first 12.
        if (distance < 0.0f || distance > best || (any && distance == best)) return;
        chosen = character->GetHandle();
        best = distance;
        any = true;
    });
    Character* character = Character::Cast(chosen.ResolveAndTouch());
    if (character == nullptr) return;
    EventContextForEntity context;
    EventContext::ConstructForEntity(&context, chosen, 0);
    EventService::RaiseFromContext(EventService::Get(), kAmbientEvent, &context, nullptr, nullptr, 0);
    // Both stamps are written only after a raise, so a call that finds no character leaves the
    // next one free to try again at once.
    character->eventStamp = now;
    m->frameStepTime = now;
}

void WorldEntityManager::DrawPlayerProbeLines(WorldEntityManager* m) {
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr || g_developerTraceSwitch == 0 || player->debugDraw == 0) return;
    if (Entity::GetAnimationComponent(player) == nullptr) return;
    // The engine answers no points around the probe, so no lines go into the trace object;
    // it keeps what the player's trace drew.
    (void)m;
}
