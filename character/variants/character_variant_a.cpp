/*
 * Adds to Character what a variant A needs: its spawn, its step per update, its messages and its
 * choice of lifecycle cue, with CharacterVariantA1 as a final class on a fixed team. A spawn makes
 * the timed status and settles the team, runs the base spawn, and then adds the limb rigs, flags,
 * tuning, stamps and cue player, stopping at the first failure. Update and HandleMessage then work
 * on the state that the spawn left: messages start a countdown or mark a report, and updates run
 * these down or clear them. All characters share one link table behind a mutex and one set of
 * relaxed counters, which the run summary prints at the end.
 */
#include "character/variants/character_variants.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/cue_binding.h"
#include "character/class/item_records.h"
#include "character/core/character_group_registry.h"
#include "components/character_component5.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/bodies/limb_rig_registry.h"
#include "engine/core/feature_flags.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/data/named_ref.h"
#include "engine/events/gameplay_events.h"
#include "engine/memory/made_object.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/registered_class.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/task_controller.h"

namespace {

// Each rig is two limb chains.
constexpr int32_t kRigChains = 2;

// Movement: the locomotion record's first two floats, and the two tuning floats of the quick
// archetype and of the rest.
constexpr float kLocomotionFirst = 0.61f;
constexpr float kLocomotionSecond = 0.5f;
constexpr float kSlowStartLocomotion = 0.46f;
// The quick archetype takes both of its floats from here. The other characters share
// kPlainTuning[1] and differ in the first float, depending on the slow-start feature.
constexpr float kQuickTuning[2] = {0.25f, 0.15f};
constexpr float kSlowStartTuningFirst = 0.2f;
constexpr float kPlainTuning[2] = {0.5f, 0.2f};
constexpr uint8_t kMovementBodyFlag = 0x02;
constexpr int32_t kBehaviourCounterStart = 3;
// The primary component is triggered once it has counted more than this many trigger messages.
constexpr int32_t kTriggerCount = 2;

// The behaviour-state flag byte: bit 2 follows the type's component flag, bit 3 is cleared.
constexpr uint32_t kComponentFlagBit = 0x04;
constexpr uint32_t kClearedStateBit = 0x08;
constexpr uint8_t kEntityStateBit3 = 0x08;

// The update: the coordinator key the character takes and gives back, the role that frees the
// link slot, the team the group time-out is about and how idle a group must be.
constexpr uint64_t kCoordinatorKey = 0xefa24f00ad9295c8;
constexpr uint64_t kLinkRole = 0x2a0c89412e1d5910;
constexpr uint8_t kTimeOutTeam = 2;
// The idle time must exceed this: at exactly 900 units the group has not yet timed out, at 901 it
// has.
constexpr GameTime kGroupTimeOut = Units(900);
constexpr uint64_t kCueStatusMessage = 0x118de5aa8a51b44e;
// The fixed name behind the first argument of the cue's status message.
const uint32_t kCueStatusName = static_cast<uint32_t>(HashName64("timed status"));
constexpr uint64_t kBoundReportEvent = HashName64("bound character reported");

// Cue choice by the character's effective name.
constexpr uint64_t kStateNames[3] = {0xd6e2aa9035768c37, 0x11a28374d735adbd, 0xbfc0c5c1103815be};
constexpr uint64_t kThirdCueName = 0xd0e9c4d4bb6577d1;
constexpr uint64_t kFourthCueName = 0xe567fd5a494ffb82;
constexpr uint64_t kSecondStateName = 0xe66997ff69c41d3d;

// The link table every variant-A character reads, bound by the first spawn. Spawns of several
// characters may run on several jobs, so the binding happens once under a guard.
NamedRef g_linkTable = [] {
    // BindLinkTable fills the table while its id is 0, so the table has to start out empty rather
    // than uninitialised.
    NamedRef ref;
    NamedRef::InitEmpty(&ref);
    return ref;
}();
// Each read or write of g_linkTable after its initialisation takes this lock, and new code that
// touches the table must do the same.
std::mutex g_linkTableLock;

// Bumped with relaxed atomics from whichever job runs the character. The counters order nothing,
// so no other data may be published through them.
CharacterVariantA::Counts g_counts;

// Freeing the old status first lets a character spawn again without leaking. ownTimedStatus is the
// owning pointer, while timedStatus is the one that the rest of the code reads.
void MakeTimedStatus(CharacterVariantA* c) {
    FreeMade(c->ownTimedStatus);
    c->ownTimedStatus = MakeZeroed<TimedStatus>();
    if (c->ownTimedStatus != nullptr) {
        TimedStatus::Init(c->ownTimedStatus);
        g_counts.timedStatuses.fetch_add(1, std::memory_order_relaxed);
    }
    // Set even when the allocation failed, so timedStatus becomes null instead of pointing at the
    // freed status. Readers such as TickCuePlayer test for that.
    c->timedStatus = c->ownTimedStatus;
}

// The text lives in the caller's buffer, which must outlast the returned pointer. Sixteen hex
// digits and the terminator take 17 of the 24 bytes; a key of 0x1f gives "000000000000001f".
const char* AssetName(const Character* c, char (&text)[24]) {
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(c->typeKey));
    return text;
}

// A refused rig fails the spawn after a warning naming the character and its asset.
bool RegisterRig(CharacterVariantA* c, SpawnResult* out,
                 const uint64_t (&bones)[LimbRigRegistry::kListLength],
                 const uint64_t (&ends)[LimbRigRegistry::kListLength], int32_t optionA, const char* warning) {
    // The bone lists are sized by the registry's constant but declared with the class's own, so
    // the two must stay equal for the arrays to be passed on.
    static_assert(CharacterVariantA::kRigListLength == LimbRigRegistry::kListLength);
    if (LimbRigRegistry::Add(LimbRigRegistry::Get(), c->GetAnimationDriver()->skeleton, kRigChains, bones,
                             ends, optionA, 1)) {
        g_counts.rigsRegistered.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    g_counts.rigsRefused.fetch_add(1, std::memory_order_relaxed);
    char asset[24];
    // The warning is itself the format string, so a caller's text needs exactly two %s: the
    // display name first, then the asset.
    LogWarning(warning, c->GetDisplayName(), AssetName(c, asset));
    *out = SpawnResult{};
    // The result is cleared first, so nothing from the successful base spawn remains beside the
    // code. The code must be positive, because CharacterVariantA1 stops on out->code > 0.
    out->code = CharacterVariantA::kRigRefused;
    return false;
}

// Three outcomes: the quick archetype gets tuning 0.25 and 0.15, slow start gets 0.2 and 0.2, and
// the rest get 0.5 and 0.2. The first locomotion float is 0.61 except under slow start, which
// lowers it to 0.46.
void ApplyMovementTuning(CharacterVariantA* c) {
    c->locomotionRecord.values[0] = kLocomotionFirst;
    c->locomotionRecord.values[1] = kLocomotionSecond;
    // Tested before the feature, so switching slow start on does not change a quick character.
    if (Character::GetArchetypeKey(c) == CharacterVariantA::kQuickArchetype) {
        c->movementTuning[0] = kQuickTuning[0];
        c->movementTuning[1] = kQuickTuning[1];
        return;
    }
    c->movementTuning[1] = kPlainTuning[1];
    if (IsFeatureOn(CharacterVariantA::kSlowStartFeature)) {
        c->movementTuning[0] = kSlowStartTuningFirst;
        c->locomotionRecord.values[0] = kSlowStartLocomotion;
        return;
    }
    c->movementTuning[0] = kPlainTuning[0];
}

// Runs after the base spawn, and each part is skipped when its object is absent. A missing
// behaviour state ends the function, so anything that does not depend on it belongs above that
// test.
void MarkSpawnFlags(CharacterVariantA* c) {
    if (c->GetMovementBody() != nullptr) c->movementBodyFlags |= kMovementBodyFlag;
    if (c->ownedBlockA != nullptr) c->ownedBlockA->reduced = 0;
    BehaviourStateRecord* state = c->behaviourState;
    if (state == nullptr) return;
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    const bool componentFlag = type != nullptr && type->stepAside != 0;
    // The bit is written both ways, so a value left from before cannot survive; a missing type
    // record counts as not set. Flags of 0x0B become 0x07 with stepAside and 0x03 without it, once
    // bit 3 is cleared below. The same type field decides whether OnComponentsRegistered fills
    // slot 17.
    state->flags = componentFlag ? state->flags | kComponentFlagBit : state->flags & ~kComponentFlagBit;
    state->flags &= ~kClearedStateBit;
}

void ResetStamps(CharacterVariantA* c) {
    // Needs the animation driver and its skeleton, so this cannot run before the base spawn has
    // succeeded.
    c->referenceBoneIndex = static_cast<int16_t>(
        Skeleton::FindBone(c->GetAnimationDriver()->skeleton, CharacterVariantA::kReferenceBone));
    c->boundCharacter = EntityHandle{};
    // The linked entity comes from the tuning record, and 0 stands for none when there is no such
    // record.
    c->linkedEntityId = c->tuningRecord != nullptr ? c->tuningRecord->linkedEntityId : 0;
    c->boundReported = 0;
    if (c->behaviourState != nullptr) {
        c->behaviourState->timeWord = kNeverTime;
        c->behaviourState->counters[0] = kBehaviourCounterStart;
        c->behaviourState->counters[1] = kBehaviourCounterStart;
    }
    c->cueMode = 0;
    c->scriptFlag = 1;
    c->moduleFlag = 1;
    c->taskStamp = kNeverTime;
    c->linkedTargetUntil = kNeverTime;
    c->taskStamp2 = kNeverTime;
    // ReadGroupHold compares a group's targetStamp with this stamp. Starting from the unset time
    // lets the first real target stamp count as newer.
    c->controllerCheckStamp = kNeverTime;
    c->moduleStamp = kNeverTime;
    c->controllerSeenId = -1;
}

// The cue player and the binding to its cue set; the binding the base spawn made is replaced.
void MakeCuePlayer(CharacterVariantA* c, const SpawnParameterSet* params) {
    // Frees the player of an earlier spawn before making a new one. As with the timed status,
    // cuePlayer is the pointer in use and ownCuePlayer the one that owns.
    FreeMade(c->ownCuePlayer);
    c->ownCuePlayer = MakeZeroed<CuePlayer>();
    c->cuePlayer = c->ownCuePlayer;
    CueBinding::Release(c->cueBinding);
    c->cueBinding = nullptr;
    // The complement is computed as an int, so the cast brings it back to the one byte of the
    // flags; the other seven bits stay as they are.
    c->frameFlags &= static_cast<uint8_t>(~kEntityStateBit3);
    const uint64_t value = SpawnParameterSet::GetU64(params, CharacterVariantA::kCueValueKey, 0);
    c->cueSetValue = value;
    // A key in the spawn parameters wins over the type record's. 0 means that none was given, so a
    // spawn cannot ask for key 0 to override the type.
    uint64_t key = SpawnParameterSet::GetU64(params, CharacterVariantA::kCueSetKey, 0);
    if (key == 0 && c->typeRef.typeRecord != nullptr) key = c->typeRef.typeRecord->cueSetKey;
    if (c->cuePlayer != nullptr) {
        g_counts.cuePlayers.fetch_add(1, std::memory_order_relaxed);
        // Must come before the binding below is made, because that reads cueSetKey back from the
        // initialised player.
        CuePlayer::Init(c->cuePlayer, c, key, nullptr);
    }
    // Bound to the cue set the cue player's key names (none without a cue player), with no value
    // of its own.
    c->cueBinding = CueBinding::Create(c->cuePlayer != nullptr ? c->cuePlayer->cueSetKey : 0, 0);
}

void BindLinkTable() {
    // The id is tested inside the lock, so of two spawns arriving together the second finds the
    // table already bound and leaves it alone.
    const std::lock_guard hold(g_linkTableLock);
    if (g_linkTable.id == 0)
        NamedRef::Assign(&g_linkTable, NamedRef::InitFromId(CharacterVariantA::kLinkTableRecord));
}

float FrameSeconds(const WorldEntity* entity) {
    return static_cast<float>(TimeToSeconds(ClockOf(entity)->elapsed));
}

// The coordinator's key for the character, and its link slot freed once the group lets the
// slot's owner go.
void UpdateCoordinatorLink(CharacterVariantA* c) {
    // Works on the coordinator shared by the group, so what is freed here is freed for the other
    // members too. A character without a coordinator has nothing to do.
    ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr) return;
    if (ActorCoordinator::IsRoleWanted(coordinator, c, kCoordinatorKey))
        ActorCoordinator::TakeRole(coordinator, c, kCoordinatorKey, 0);
    else if (ActorCoordinator::HasRole(coordinator, c, kCoordinatorKey))
        ActorCoordinator::DropRole(coordinator, c, kCoordinatorKey);
    // The slot's owner is matched by script id, not by pointer. The slot is freed only if this
    // character is that owner and the coordinator also finds it eligible for kLinkRole.
    const WorldEntity* owner = coordinator->linkOwner.Resolve();
    if (owner == nullptr || owner->scriptId != c->scriptId ||
        !ActorCoordinator::IsEligible(coordinator, c, kLinkRole))
        return;
    // Driver and owner are cleared together, so the slot is not left with one of them set.
    coordinator->linkDriver = EntityHandle{};
    coordinator->linkOwner = EntityHandle{};
}

// The cue player's step, and the cue told how long the timed status still runs.
void TickCuePlayer(CharacterVariantA* c) {
    if (c->cuePlayer == nullptr) return;
    // Runs before currentCue is read, so a cue changed in this step is the one that hears about
    // the timed status.
    CuePlayer::UpdateSituational(c->cuePlayer);
    g_counts.cueTicks.fetch_add(1, std::memory_order_relaxed);
    WorldEntity* cue = c->cuePlayer->currentCue.Resolve();
    const GameTime now = NowOf(c);
    // A status that ends now or has ended sends nothing, so the time in the message is greater
    // than zero. With the end 3 seconds away, the cue is sent 3.0, and a smaller number on each
    // later update.
    if (c->timedStatus == nullptr || cue == nullptr || c->timedStatus->endTime <= now) return;
    TypedValue reply;
    SendNamedMessage(&reply, cue->GetHandle(), kCueStatusMessage, EntityHandle{},
                     TypedValue::MakeInt(static_cast<int32_t>(kCueStatusName)),
                     TypedValue::MakeFloat(static_cast<float>(TimeToSeconds(c->timedStatus->endTime - now))),
                     TypedValue::MakeInt(0));
}

// Under the group registry's shared lock: whether the character's pair group holds it back,
// and since when the group was last active (the unset time without a group).
bool ReadGroupHold(const CharacterVariantA* c, GameTime* since) {
    *since = kNeverTime;
    // The group pointer is used only while the shared lock is held; what leaves the function is a
    // copied time and a bool. Keep any new read of the group inside this scope.
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    // A false return here leaves since at the unset time, and the caller then measures idleness
    // from that value.
    if (!CharacterGroupRegistry::FindGroupOf(registry, c, CharacterGroup::kPairKind, &group)) return false;
    *since = group->activityStamp;
    // The activity stamp is handed out before these tests, so the caller gets it even when the
    // answer is false.
    const GameTime valueStamp = group->targetStamp;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    // The group can hold the character back only with a target stamp that is set and newer than
    // the character's own controller check, and only if the character has a primary knowledge
    // record to ask about.
    if (valueStamp < kNeverThreshold || valueStamp <= c->controllerCheckStamp || primary == nullptr)
        return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    // Held back when no member of the coordinator knows about the primary subject. Without a
    // coordinator there is nobody to ask, which counts as held too.
    return coordinator == nullptr ||
           !ActorCoordinator::AnyMemberKnowsAbout(coordinator, primary->GetSubjectEntity());
}

// Notes a time-out for a character that has a primary subject but nothing under way: not bound,
// some module enabled, module zero inactive, no secondary record and no hold by its group.
void CheckGroupTimeOut(CharacterVariantA* c) {
    GameTime since = kNeverTime;
    // The registry's shared lock is taken and released inside this call, so it is no longer held
    // when NoteIdleTimeOut is given the same registry below.
    const bool blocked = ReadGroupHold(c, &since);
    if (c->boundCharacter.IsLive() || Character::GetPrimaryKnowledgeRecord(c) == nullptr ||
        Character::HasNoEnabledModules(c) || Character::IsModuleZeroActive(c) ||
        Character::GetSecondaryKnowledgeRecord(c) != nullptr || blocked)
        return;
    const GameTime idle = NowOf(c) - since;
    if (!TeamRelations::Test(c->team, kTimeOutTeam) || idle <= kGroupTimeOut) return;
    // Nothing here remembers that a time-out was noted, so the counter grows on each update for
    // which the conditions hold. It counts updates, not separate idle spells.
    g_counts.groupTimeOuts.fetch_add(1, std::memory_order_relaxed);
    CharacterGroupRegistry::NoteIdleTimeOut(GetCharacterGroupRegistry(), c, idle);
}

void RecordBoundReport(CharacterVariantA* c) {
    g_counts.boundReports.fetch_add(1, std::memory_order_relaxed);
    RecordGameplayEvent(kBoundReportEvent, 1, c->GetDisplayName(), c->transform.position);
}

// Argument 1 is a frame of the animation: the countdown runs the share of its length up to
// that frame; otherwise the whole length.
void StartAnimationCountdown(CharacterVariantA* c, const NamedMessage& message) {
    // Each early return below leaves a countdown that is already running as it was.
    uint64_t key = 0;
    EventArg::GetInt(message.Arg(0), &key, 0);
    ClipHandle handle;
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(c), &handle, key) == nullptr) return;
    // The clip is looked up by the key in the handle that FindClip filled, not by the key from the
    // message.
    const AnimClip* clip = AnimClips::Find(handle.key);
    if (clip == nullptr || clip->duration <= 0.0f) return;
    const int32_t frame = EventArg::GetInt32(message.Arg(1), 0);
    // For a clip of 60 frames and 2 seconds, frame 15 gives 15 / 60 * 2 = 0.5 seconds, while frame
    // 0 or a negative frame gives the full 2. The frameCount test also keeps the division away
    // from zero.
    c->animCountdown = frame > 0 && clip->frameCount > 0
                           ? static_cast<float>(frame) / static_cast<float>(clip->frameCount) * clip->duration
                           : clip->duration;
}

}  // namespace

CharacterVariantA::Counts& CharacterVariantA::GetCounts() {
    return g_counts;
}

void CharacterVariantA::ResetCounts() {
    // The counters are listed by hand, so a new one must be added here or it keeps its value
    // across a reset. They are cleared one by one, and a job still running may count in between.
    for (std::atomic<uint64_t>* count :
         {&g_counts.spawned,           &g_counts.finalClassSpawned, &g_counts.rigsRegistered,
          &g_counts.rigsRefused,       &g_counts.cuePlayers,        &g_counts.timedStatuses,
          &g_counts.cueTicks,          &g_counts.linkDrivers,       &g_counts.boundReports,
          &g_counts.groupTimeOuts,     &g_counts.cueEvents,         &g_counts.entryCues,
          &g_counts.stateQueries,      &g_counts.stateAnswers,      &g_counts.presenceRecords,
          &g_counts.controllerEvents,  &g_counts.stateHashes,       &g_counts.readyAnswers,
          &g_counts.ownedObjectSteps,  &g_counts.cuesLetGo,         &g_counts.keyedRefreshes,
          &g_counts.parameterBindings, &g_counts.stanceRefreshes,   &g_counts.stanceProfilesCopied,
          &g_counts.slotBindings,      &g_counts.stateExports,      &g_counts.stateEntries,
          &g_counts.heldSteps,         &g_counts.presenceStamps,    &g_counts.componentEnters,
          &g_counts.componentTriggers})
        count->store(0, std::memory_order_relaxed);
}

// Returns a copy made under the lock, so the caller can use it without holding anything.
NamedRef CharacterVariantA::GetLinkTableRef() {
    const std::lock_guard hold(g_linkTableLock);
    return g_linkTable;
}

// Puts the table back to its empty start, from which the next successful spawn binds it again.
void CharacterVariantA::ResetLinkTableRef() {
    const std::lock_guard hold(g_linkTableLock);
    NamedRef::InitEmpty(&g_linkTable);
}

CharacterVariantA::CharacterVariantA() {
    // Runs after the base constructors, so the record ends up naming the most derived class
    // constructed so far; CharacterVariantA1 replaces it once more.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    // Repeated at the end of a spawn, so the records are valid before the first spawn and fresh
    // after a later one.
    for (FamilyAStateRecord& record : stateRecords)
        FamilyAStateRecord::Reset(&record, FamilyAStateRecord::kDefaultChannel);
}

CharacterVariantA::~CharacterVariantA() {
    // A task's exit may cast its character to its variant, so the tasks end while it is whole.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    // The base destructor runs after this body, so pointers to the objects about to be freed are
    // cleared first. A pointer that refers to something other than the owned object is left for
    // the base to deal with.
    if (cuePlayer == ownCuePlayer) cuePlayer = nullptr;
    if (timedStatus == ownTimedStatus) timedStatus = nullptr;
    FreeMade(ownCuePlayer);
    FreeMade(ownTimedStatus);
    // presenceRecord may point into the words of ownPresence, so it has to be dropped before the
    // block goes back to the pool.
    if (ownPresence != nullptr && presenceRecord == ownPresence->words) presenceRecord = nullptr;
    PresencePool::Give(ownPresence);
}

void* CharacterVariantA::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantA>(memory);
}

void CharacterVariantA::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    // Made before the base spawn, so the status already exists while that runs. If the spawn fails
    // later, the destructor frees it.
    MakeTimedStatus(this);
    // Team 3 is a default, used when neither the player-team flag nor a team in the parameters
    // says otherwise. CharacterVariantA1 sets the flag beforehand to keep its own team.
    if ((worldFlags & kPlayerTeamFlag) == 0 && SpawnParameterSet::GetU64(params, kTeamSpawnKey, 0) == 0)
        SetTeam(3);
    Character::InitialiseFromSpawn(out, params);
    // A code of 1 or more is a failure. It is passed on untouched, and none of the variant's own
    // set-up is done.
    if (out->code >= 1) return;
    // The rigs come first among the variant's steps because they alone can refuse the spawn. Lists
    // 0 and 1 are the bones and ends of the first rig, lists 2 and 3 those of the second.
    if (!RegisterRig(this, out, kRigBones[0], kRigBones[1], 1, "%s: the limb rig of asset %s is refused"))
        return;
    if (!RegisterRig(this, out, kRigBones[2], kRigBones[3], 0,
                     "%s: the second limb rig of asset %s does not validate"))
        return;
    MarkSpawnFlags(this);
    ApplyMovementTuning(this);
    ResetStamps(this);
    MakeCuePlayer(this, params);
    BindLinkTable();
    for (FamilyAStateRecord& record : stateRecords)
        FamilyAStateRecord::Reset(&record, FamilyAStateRecord::kDefaultChannel);
    *out = SpawnResult{};
    // Reached only by a spawn that passed every check, so refused ones are missing from this
    // count. Each such spawn has registered two rigs, so 10 spawns show up as 20 rigs.
    g_counts.spawned.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantA::Update() {
    Character::Update();
    UpdateCoordinatorLink(this);
    // Once the bound character is gone the mark is lifted, so a report about the next one is
    // recorded as new.
    if (!boundCharacter.IsLive()) boundReported = 0;
    TickCuePlayer(this);
    Character::PostTeamRelationEvents(this, 1, 1);
    // Stops at zero instead of going negative: 0.01 seconds left and a frame of 0.03 give 0.
    // GetFacingAxis switches axis when this reaches 0.
    animCountdown = std::max(animCountdown - FrameSeconds(this), 0.0f);
    CheckGroupTimeOut(this);
}

void CharacterVariantA::HandleMessage(NamedMessage* message) {
    // Cases that return keep the message from the base class, while those that break also let
    // Character handle it below. A new case has to choose between the two.
    switch (message->id) {
        case kRemapTableMessage:
            // Without a cue player the result stays as the sender set it.
            if (cuePlayer != nullptr)
                message->result = TypedValue::MakePointer(cuePlayer->remapKey, kRemapTableTag);
            return;
        case kCueActiveMessage:
            if (cuePlayer == nullptr) return;
            cuePlayer->active = EventArg::GetBool(message->Arg(0), false) ? 1 : 0;
            // Switching off also stops the player, while switching on just sets the flag.
            if (cuePlayer->active == 0) CuePlayer::Stop(cuePlayer);
            return;
        case kBoundReportMessage:
            SetBoundReported(this, true);
            break;
        case kCueSubjectMessage:
            if (cuePlayer != nullptr) {
                EntityHandle handle;
                EventArg::GetHandle(message->Arg(0), &handle);
                WorldEntity* subject = handle.ResolveAndTouch();
                WorldEntity* owner = subject != nullptr ? subject->GetRootEntity() : nullptr;
                // The subject is the root of the entity named, so a handle to an attached part
                // points the cue at its owner. A handle that no longer resolves passes an empty
                // one on, replacing the former subject.
                CuePlayer::SetSubject(cuePlayer, owner != nullptr ? owner->GetHandle() : EntityHandle{},
                                      EventArg::GetBool(message->Arg(1), false) ? 2 : 1);
            }
            break;
        case kComponentTriggerMessage:
            if (EntityComponent* primary = Entity::GetMainComponent(this);
                primary != nullptr && EntityComponent::QueryCount(primary, message->id) > kTriggerCount) {
                // Nothing here resets the count, so this is not limited to one trigger per
                // character.
                EntityComponent::Trigger(primary, 1);
                g_counts.componentTriggers.fetch_add(1, std::memory_order_relaxed);
            }
            break;
        case kAnimationCountdownMessage:
            StartAnimationCountdown(this, *message);
            break;
        default:
            break;
    }
    Character::HandleMessage(message);
}

// Both cue-player pointers must be adjusted alike, because the destructor compares them to tell
// whether the player in use is the owned one.
void CharacterVariantA::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    Character::Relocate(delta, oldBegin, oldEnd);
    MoveIfInside(cuePlayer, delta, oldBegin, oldEnd);
    MoveIfInside(ownCuePlayer, delta, oldBegin, oldEnd);
}

Vec4* CharacterVariantA::GetFacingAxis(const CharacterVariantA* character, Vec4* out, int32_t /*mode*/) {
    // While the countdown runs, the axis is the character's local +Z, otherwise its local +Y
    // reversed. An unrotated character gives (0, 0, 1) and then (0, -1, 0). w is 0 because this is
    // a direction, not a point.
    if (character->animCountdown > 0.0f) {
        *out = Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        return out;
    }
    const Vec4 up = Transform::Rotate(&character->transform, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    *out = Vec4{-up.x, -up.y, -up.z, 0.0f};
    return out;
}

void CharacterVariantA::SetBoundReported(CharacterVariantA* character, bool on) {
    // Without a live bound character the call changes nothing, whichever way it is meant to
    // switch.
    if (!character->boundCharacter.IsLive()) return;
    // Only the change from off to on is recorded: the calls on, on, off, on make two reports.
    if (character->boundReported == 0 && on) RecordBoundReport(character);
    character->boundReported = on ? 1 : 0;
}

// Goes from the most specific source to the least: the effective name, the preset flag, then an
// engaged component in slot 5. 0 means no cue. The table must not be null.
uint64_t CharacterVariantA::SelectLifecycleCue(const CharacterVariantA* character,
                                               const CueTableRecord* table) {
    uint64_t name = 0;
    Character::GetEffectiveNameHash(character, &name);
    const int32_t mode = character->cueMode;
    // Matters only for the three names in kStateNames: in mode 4 they take the second-state cue,
    // in mode 3 the ordinary one.
    const bool secondState = mode == 2 || mode == 4 || mode == 8;
    uint64_t cue = 0;
    if (std::find(std::begin(kStateNames), std::end(kStateNames), name) != std::end(kStateNames))
        cue = table->words[secondState ? CueTableRecord::kSecondStateCue : CueTableRecord::kStateCue];
    else if (name == kThirdCueName)
        cue = table->words[CueTableRecord::kThirdCue];
    else if (name == kFourthCueName)
        cue = table->words[CueTableRecord::kFourthCue];
    else if (name == kSecondStateName)
        cue = table->words[CueTableRecord::kSecondStateCue];
    // A matching name whose table entry is 0 does not end the search; the fallbacks below still
    // get their turn.
    if (cue != 0) return cue;
    if (character->presetFlag != 0) return table->words[CueTableRecord::kPresetCue];
    const auto* holder =
        dynamic_cast<const CharacterComponent5*>(ComponentTable::Get(character->componentTable, 5));
    // The cast gives null both for an empty slot and for a component of another type, so this one
    // test covers both.
    if (holder != nullptr && holder->IsEngaged()) return table->words[CueTableRecord::kComponentCue];
    return 0;
}

// ---- the final class ----

namespace {

// The constant record the final class hands the engine at spawn.
constexpr uint64_t kFinalClassRecord[2] = {CharacterVariantA1::kTypeHash, CharacterVariantA1::kSetUpKey};
constexpr uint8_t kFinalStateBit = 0x04;          // first byte of the behaviour-state flags
constexpr uint32_t kFinalSecondByteBit = 0x2000;  // bit 5 of the second byte

}  // namespace

ClassDescriptor* CharacterVariantA1::Descriptor() {
    return FiledDescriptor<CharacterVariantA1, CharacterVariantA>(
        {kTypeHash, kParentHash, &CharacterVariantA1::Create, kRegistrationWord});
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static ClassDescriptor* const kFinalClassDescriptor = CharacterVariantA1::Descriptor();

CharacterVariantA1::CharacterVariantA1() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

void* CharacterVariantA1::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantA1>(memory);
}

CharacterVariantA1* CharacterVariantA1::CastAny(WorldEntity* object) {
    return CastByClass<CharacterVariantA1>(object, Descriptor());
}

// Team and flag go in before the parent's spawn, which would otherwise apply its default of team 3
// when the parameters name none.
void CharacterVariantA1::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    SetTeam(kTeam);
    worldFlags |= kPlayerTeamFlag;
    CharacterVariantA::InitialiseFromSpawn(out, params);
    if (out->code > 0) return;
    Entity::SetClassRecord(&classNames, kFinalClassRecord);
    Entity::SetTypeNames(&classNames, kSetUpKey, 0, kSetUpKey);
    // Has to follow the parent's spawn: kFinalStateBit is the same bit that MarkSpawnFlags sets or
    // clears from the type, and here it ends up set whatever the type says.
    if (behaviourState != nullptr) behaviourState->flags |= kFinalStateBit | kFinalSecondByteBit;
    if (EntityComponent* primary = Entity::GetMainComponent(this)) {
        EntityComponent::Enter(primary, 1, 1);
        g_counts.componentEnters.fetch_add(1, std::memory_order_relaxed);
    }
    // Set before the commit, so that the committed filter includes it.
    physicsProxy.filterFlags |= kProxyFilterFlag;
    PhysicsProxy::CommitCollisionFilter(&physicsProxy, 0, 0.0f);
    // The parent's spawn has already counted this character under spawned, so this figure is a
    // part of that total and not an addition to it.
    g_counts.finalClassSpawned.fetch_add(1, std::memory_order_relaxed);
}

// ---- the run's summary ----

namespace {

// Each counter is read on its own, so a summary taken while jobs still run may mix values from
// slightly different moments.
uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-A characters: 10 spawned (1 of the final class), 20 rigs registered (0 refused), 10
// cue players and 10 timed statuses made; 6000 cue-player ticks, 0 bound reports, 0 link
// drivers, 3654 group time-outs; 10 cue events, 0 entry cues, 12000 state queries (11980
// answered), 10 presence records, 0 controller events, 6000 state selections, 6000 ready answers;
// 6000 owned-object steps (10 cues let go), 6000 keyed refreshes, 0 parameter bindings; 10 stance
// refreshes (6 profiles copied), 10 slot bindings, 10 state entries, 6000 held-character steps,
// 5000 presence stamps, 1 primary components entered (0 triggered), 0 state exports"
std::string DescribeVariantA() {
    // The text starts with a number because the name given at registration goes in front of it. A
    // new counter needs its place here as well as in ResetCounts.
    const CharacterVariantA::Counts& c = g_counts;
    return std::to_string(Read(c.spawned)) + " spawned (" + std::to_string(Read(c.finalClassSpawned)) +
           " of the final class), " + std::to_string(Read(c.rigsRegistered)) + " rigs registered (" +
           std::to_string(Read(c.rigsRefused)) + " refused), " + std::to_string(Read(c.cuePlayers)) +
           " cue players and " + std::to_string(Read(c.timedStatuses)) + " timed statuses made; " +
           std::to_string(Read(c.cueTicks)) + " cue-player ticks, " + std::to_string(Read(c.boundReports)) +
           " bound reports, " + std::to_string(Read(c.linkDrivers)) + " link drivers, " +
           std::to_string(Read(c.groupTimeOuts)) + " group time-outs; " + std::to_string(Read(c.cueEvents)) +
           " cue events, " + std::to_string(Read(c.entryCues)) + " entry cues, " +
           std::to_string(Read(c.stateQueries)) + " state queries (" + std::to_string(Read(c.stateAnswers)) +
           " answered), " + std::to_string(Read(c.presenceRecords)) + " presence records, " +
           std::to_string(Read(c.controllerEvents)) + " controller events, " +
           std::to_string(Read(c.stateHashes)) + " state selections, " +
           std::to_string(Read(c.readyAnswers)) + " ready answers; " +
           std::to_string(Read(c.ownedObjectSteps)) + " owned-object steps (" +
           std::to_string(Read(c.cuesLetGo)) + " cues let go), " + std::to_string(Read(c.keyedRefreshes)) +
           " keyed refreshes, " + std::to_string(Read(c.parameterBindings)) + " parameter bindings; " +
           std::to_string(Read(c.stanceRefreshes)) + " stance refreshes (" +
           std::to_string(Read(c.stanceProfilesCopied)) + " profiles copied), " +
           std::to_string(Read(c.slotBindings)) + " slot bindings, " + std::to_string(Read(c.stateEntries)) +
           " state entries, " + std::to_string(Read(c.heldSteps)) + " held-character steps, " +
           std::to_string(Read(c.presenceStamps)) + " presence stamps, " +
           std::to_string(Read(c.componentEnters)) + " primary components entered (" +
           std::to_string(Read(c.componentTriggers)) + " triggered), " +
           std::to_string(Read(c.stateExports)) + " state exports";
}

// Registered during static initialisation, so the summary includes this line without any call from
// the characters. DescribeVariantA reads the counters when it is called, not now.
const RunSummary::Registration kVariantASummary{"variant-A characters", &DescribeVariantA};

}  // namespace
