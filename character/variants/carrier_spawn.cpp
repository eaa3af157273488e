// How a carrier comes into the world and leaves it: its movement tuning, the engine objects it
// drives, its boarding points, the deferred occupant, its registrations and its count.

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/cue_binding.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/actors/attachment_record.h"
#include "engine/actors/perception_component.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/memory/made_object.h"
#include "engine/memory/memory.h"
#include "engine/motion/facing_object.h"
#include "engine/spatial/body_ignore_pairs.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "options/local_player_team.h"

namespace {

// Takes a carrier through its spawn, its running registrations and its removal, and keeps the
// totals the run summary prints. InitialiseFromSpawn runs the base spawn between its own early and
// late steps, sets defaults before reading the spawn parameters over them, and reports failure
// through the result's code. Refusals return early, so the success counts come last.
// OnRemoveFromWorld then withdraws the registrations and shuts the driven objects down, leaving
// most of their memory to the destructor. The totals are relaxed atomics, since no other data
// depends on their order.
CharacterVariantB::Counts g_counts;

// The movement tuning, the locomotion record and the behaviour record's counters of a carrier.
constexpr float kTuning[2] = {0.7f, 0.8f};
constexpr float kLocomotion[3] = {2.0f, 1.5f, 1.5f};
constexpr int32_t kBehaviourCounterStart = 3;
// Bits 2 and 3, removed from the behaviour record's flags while its other bits stay as the base
// spawn left them.
constexpr uint32_t kBehaviourBitsCleared = 0x0c;
constexpr uint64_t kSpawnFlag = 0x100;
constexpr uint32_t kClearedFrameBit = 0x08;
// The two step stamps start at a fixed time, neither unset nor never.
constexpr GameTime kStepStampStart = 0;
constexpr int32_t kEveryFrameTick = 3;
constexpr uint8_t kCarrierEntityFlags = 0x60;  // bits 5 and 6 of the entity's first flag byte
constexpr uint32_t kDefaultWorldGroup = 0;

void MakeCuePlayer(CharacterVariantB* c, const SpawnParameterSet* params) {
    // The old player and binding go first, so that spawning the same carrier again does not leak
    // them.
    FreeMade(c->cuePlayer);
    c->cuePlayer = MakeZeroed<CuePlayer>();
    CueBinding::Release(c->cueBinding);
    c->cueBinding = nullptr;
    const uint64_t value = SpawnParameterSet::GetU64(params, CharacterVariantB::kCueValueParam, 0);
    uint64_t key = SpawnParameterSet::GetU64(params, CharacterVariantB::kCueKeyParam, 0);
    // A key in the spawn parameters wins; without one the type record's key is used, and with
    // neither the key stays 0.
    if (key == 0 && c->typeRef.typeRecord != nullptr) key = c->typeRef.typeRecord->cueSetKey;
    if (c->cuePlayer != nullptr) CuePlayer::Init(c->cuePlayer, c, key, nullptr);
    // The key is read back from the player after Init instead of being taken from the local
    // variable. A binding is requested even when no player could be made, then with key 0.
    c->cueBinding = CueBinding::Create(c->cuePlayer != nullptr ? c->cuePlayer->cueSetKey : 0, value);
}

void ResetMotionState(CharacterVariantB* c) {
    c->carrierMode = 0;
    c->gaitLevel = 0;
    c->stepCounters[1] = 0;
    c->stepTimes[0] = kStepStampStart;
    c->stepTimes[1] = kStepStampStart;
    c->stepVelocity = Vec4{};
    c->stepDisplacement = Vec4{};
    // Turns the local +z axis into the world and measures its angle from world +z towards +x, in
    // radians. An unrotated carrier gives atan2(0, 1) = 0, and one facing +x gives atan2(1, 0),
    // about 1.57.
    const Vec4 forward = Transform::Rotate(&c->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    c->spawnHeading = std::atan2(forward.x, forward.z);
}

// The engine ticks a carrier every frame; its attachment record is the one its base spawn made
// from the class's attachment name (made here only when that one is missing, so none leaks); it
// takes events from anyone and starts in the world service's first group.
void TakeEngineSettings(CharacterVariantB* c) {
    Entity::SetTickMode(c, kEveryFrameTick);
    uint64_t name = 0;
    if (c->attachmentRecord == nullptr)
        c->attachmentRecord = AttachmentRecord::Create(*c->GetAttachmentName(&name), 1);
    c->flags |= kCarrierEntityFlags;
    c->SetWorldGroup(kDefaultWorldGroup, 0);
}

// Must run after the defaults are set: a settings or profile value that is absent or 0 leaves the
// default standing, while a non-zero one replaces it.
void ReadSpawnParameters(CharacterVariantB* c, const SpawnParameterSet* params) {
    if (const uint64_t settings = SpawnParameterSet::GetU64(params, CharacterVariantB::kSettingsParam, 0))
        NamedRef::Init(&c->settingsRef, settings, CharacterVariantB::kSettingsGroup);
    if (const uint64_t profile = SpawnParameterSet::GetU64(params, CharacterVariantB::kProfileKeyParam, 0))
        c->profileKey = profile;
    // Unlike the two keys above, this one is written either way: a missing parameter switches the
    // flag on.
    const bool enabled = SpawnParameterSet::GetBool(params, CharacterVariantB::kEnabledParam, true);
    c->carrierFlags = enabled ? c->carrierFlags | CharacterVariantB::kEnabledFlag
                              : c->carrierFlags & ~CharacterVariantB::kEnabledFlag;
}

// Handles an occupant that was named before the carrier was ready for one. The request is emptied
// even when its entity no longer exists, so it is acted on at most once.
void SeatDeferredOccupant(CharacterVariantB* c) {
    CharacterVariantB::PendingOccupant& request = c->pendingOccupant;
    if (WorldEntity* entity = request.occupant.Resolve()) {
        CharacterVariantB::ReleaseOccupant(c, entity, request.slot, false);
        // Whoever takes seat 0 also becomes the owner, which GetOwnerCharacter reads unless the
        // carrier belongs to the player.
        if (request.slot == 0) c->ownerHandle = entity->GetHandle();
    }
    request.occupant.Clear();
    request.slot = 2;
}

void ResetSmoothing(CharacterVariantB* c) {
    const Vec4 position = c->transform.position;
    // Height is smoothed apart from the ground position, so a carrier at (3, 5, 7) starts with (3,
    // 0, 7) here and 5 as its height. Starting at the true position with zero velocity keeps the
    // first smoothed frames from sweeping in from an old place.
    c->smoothedPosition.position = Vec4{position.x, 0.0f, position.z, position.w};
    c->smoothedPosition.height = position.y;
    c->smoothedPosition.velocity = Vec4{};
    c->smoothedPosition.heightVelocity = 0.0f;
    CharacterVariantB::FollowState& follow = c->followState;
    follow.lateralMagnitude = 0.0f;
    follow.lateralOffset = Vec4{};
    follow.lateralVelocity = 0.0f;
    follow.followVelocity = Vec4{};
    follow.side = 0;
    follow.wasActive = 0;
    follow.blend = follow.blendVelocity = follow.ramp = follow.rampVelocity = 0.0f;
    follow.followPoint = position;
    // Both times say that it has not happened yet, where a zero could pass for a real moment.
    follow.lastActiveTime = kNeverTime;
    follow.rampStartTime = kNeverTime;
    c->pendingRequestValue = 0;
    c->pendingRequestArg = 0;
    c->pendingRequestSet = 0;
}

// The index service takes a carrier's component twice, each with two lists of five entries.
bool RegisterWithIndexService(CharacterVariantB* c) {
    // The first table splits 0 to 9 into even and odd entries and the second does the same for 12
    // to 21, so the two registrations share no entry.
    static constexpr int32_t kFirst[2][5] = {{0, 2, 4, 6, 8}, {1, 3, 5, 7, 9}};
    static constexpr int32_t kSecond[2][5] = {{12, 14, 16, 18, 20}, {13, 15, 17, 19, 21}};
    // The second registration is tried only if the first was accepted, and both must be for the
    // spawn to go on.
    return CarrierIndexService::Register(c, 4, kFirst[0], kFirst[1], 0, 1) &&
           CarrierIndexService::Register(c, 4, kSecond[0], kSecond[1], 1, 1);
}

}  // namespace

CharacterVariantB::Counts& CharacterVariantB::GetCounts() {
    return g_counts;
}

// Goes through the counters one by one, so a counter added to Counts has to be listed here too or
// it will survive a reset. carrierCount is left out because it follows the carriers now present,
// not a running total.
void CharacterVariantB::ResetCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_counts.spawned, &g_counts.refused, &g_counts.removed, &g_counts.gaitPicks,
          &g_counts.probesLaunched, &g_counts.contactHits, &g_counts.updates, &g_counts.seatings})
        count->store(0, std::memory_order_relaxed);
}

void CharacterVariantB::OnComponentsRegistered() {
    Character::OnComponentsRegistered();
    if (componentTable == nullptr) return;
    CharacterComponent16* component = CharacterComponent16::Create();
    // The component is attached before the table receives it, so whoever finds it in its slot
    // finds it already tied to its carrier.
    if (component != nullptr) component->OnAttach(this, 0, 0);
    ComponentTable::Set(componentTable, CharacterComponent16::kSlot, component);
}

void CharacterVariantB::ResolveDefinitionRef(SpawnResult* out) {
    *out = SpawnResult{};
    // Start-up data must file the key; without it no carrier can be hit, so the spawn fails
    // with a line naming the key instead of stopping the program.
    if (NameRegistry::Get(kHitProfileKey) == nullptr) {
        LogWarning("carrier %s: the start-up data files no hit profile 0x%016llx", GetDisplayName(),
                   static_cast<unsigned long long>(kHitProfileKey));
        out->code = kHitProfileMissing;
        return;
    }
    // A filed key is not enough: the record must also yield hit thresholds, or the same code is
    // returned. By then definitionRefId already holds the key, which InitialiseFromSpawn compares
    // later.
    definitionRefId = kHitProfileKey;
    definitionRef = NamedRef::InitFromId(kHitProfileKey);
    if (GetHitThresholds() == nullptr) out->code = kHitProfileMissing;
}

namespace {

// The engine's perception and facing parts every carrier has; the carrier owns them.
void MakeEngineParts(CharacterVariantB* carrier) {
    // Parts that exist are kept, so a second spawn reuses them, whereas the motion object is
    // destroyed and made anew.
    if (carrier->perceptionComponent == nullptr) carrier->perceptionComponent = PerceptionComponent::Create();
    if (carrier->facingObject == nullptr) carrier->facingObject = FacingObject::Create();
}

}  // namespace

// The motion object, the engine parts and the speed table are in place before the base spawn runs.
// Everything after it may rely on the base's work, such as the behaviour record. A code of 1 or
// more means failure.
void CharacterVariantB::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    SetTeam(0);
    stateFlags |= kSpawnFlag;
    CarrierMotionObject::Destroy(motionObject);
    motionObject = CarrierMotionObject::Create(this);
    MakeEngineParts(this);
    steerHold = 0;
    NamedRef::Init(&speedTableRef, kSpeedTable, kSettingsGroup);
    Character::InitialiseFromSpawn(out, params);
    // The result already holds the base's code, so it is only counted here. What was made so far
    // stays with the carrier and is freed by its destructor.
    if (out->code >= 1) {
        g_counts.refused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    SpawnResult profile;
    BindHitProfile(this, &profile);
    // Only a missing profile on a carrier bound to some other definition stops the spawn; any
    // other code from the binding is passed over.
    if (profile.code == kHitProfileMissing && definitionRefId != kHitProfileKey) {
        *out = profile;
        g_counts.refused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The token is the carrier's receipt: OnRemoveFromWorld hands it back to leave the registry.
    registryToken = CarrierRegistry::Add(this);
    frameFlags &= ~kClearedFrameBit;
    Character::Unregister(this);
    movementTuning[0] = kTuning[0];
    movementTuning[1] = kTuning[1];
    if (BehaviourStateRecord* state = behaviourState) {
        state->flags &= ~kBehaviourBitsCleared;
        state->timeWord = kNeverTime;
        state->counters[0] = kBehaviourCounterStart;
        state->counters[1] = kBehaviourCounterStart;
    }
    for (int32_t i = 0; i < 3; ++i) locomotionRecord.values[i] = kLocomotion[i];
    // Defaults from here on; ReadSpawnParameters may replace the settings and the profile key
    // further down, so moving these lines below it would undo the spawner's choice.
    NamedRef::Init(&settingsRef, kDefaultSettings, kSettingsGroup);
    profileKey = kDefaultProfileKey;
    secondaryKey = kDefaultSecondaryKey;
    // A count of frames that starts at zero never reaches this value, so the one-frame settings
    // cannot look as if they were set in the current frame.
    oneFrameSettingsFrame = -1000;
    NamedRef::InitEmpty(&overrideSettingsRef);
    // Made before the base spawn but started only now, once the refusals above can no longer
    // happen.
    if (motionObject != nullptr) CarrierMotionObject::Start(motionObject);
    MakeCuePlayer(this, params);
    ResetMotionState(this);
    TakeEngineSettings(this);
    ReadSpawnParameters(this, params);
    // Both policies are replaced outright, so one left from an earlier spawn cannot stay bound.
    // Each may fail to be made, hence the null tests before binding.
    CarrierPolicy::Destroy(motionPolicy);
    CarrierPolicy::Destroy(occupancyPolicy);
    motionPolicy = CarrierPolicy::Create(CarrierPolicy::kMotion);
    if (motionPolicy != nullptr) CarrierPolicy::Bind(motionPolicy, this);
    occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    if (occupancyPolicy != nullptr) CarrierPolicy::Bind(occupancyPolicy, this);
    pendingAlignPoint = Vec4{};
    pendingAlignKind = 0;
    CreateBoardingPoints(this);
    SeatDeferredOccupant(this);
    // The constructor resets these as well; doing it again wipes contacts left by an earlier life
    // of the same object.
    for (FamilyAStateRecord& state : contactStates) FamilyAStateRecord::Reset(&state, kContactResetName);
    std::memset(eventBytes, 0, sizeof(eventBytes));
    // One reading of the clock serves the field and the named time, so the two always agree at
    // spawn.
    spawnStamp = NowOf(this);
    NamedTimeStore::Tell(&namedTimes, kSpawnTimeKey, kSpawnTimeType, spawnStamp);
    // The constructor keeps whatever this bit held; here it is settled either way, with off as the
    // default.
    carrierFlags = SpawnParameterSet::GetBool(params, kSpawnOptionParam, false)
                       ? carrierFlags | kSpawnOptionFlag
                       : carrierFlags & ~kSpawnOptionFlag;
    flag4Frame = -1000;
    ResetSmoothing(this);
    // A refusal here comes after the registry and the boarding points have been set up, but before
    // the helpers below are made and before the carrier is counted as spawned.
    if (!RegisterWithIndexService(this)) {
        LogWarning("carrier %s (%016llx): the index service refused it", GetDisplayName(),
                   static_cast<unsigned long long>(nameHash));
        *out = SpawnResult{kRegistrationRefused, nullptr};
        g_counts.refused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // A failed test between the carrier's team and the local player's clears the relation; a
    // passed one leaves the value it already had.
    if (!TeamRelations::Test(TeamRelations::GetTable(), team, LocalPlayerTeam())) playerRelation = 0;
    GaitTestObject::Destroy(gaitNavHelper);
    gaitNavHelper = GaitTestObject::Create();
    OccupantLink::Destroy(occupantLink);
    occupantLink = OccupantLink::Create(this);
    CarrierLocomotion::Destroy(locomotion);
    locomotion = CarrierLocomotion::Create();
    CarrierContactQuery::Destroy(contactQuery);
    contactQuery = CarrierContactQuery::Create();
    NamedRef::Init(&allowedKeysRef, kAllowedKeys, kAllowedKeysGroup);
    NamedRef::Init(&auxRecordRef, kAuxRecord, kAuxRecordGroup);
    UpdateMotionChannelFlag(this);
    // Reached only by a spawn that got through every check. carrierCount falls again on removal,
    // while the spawned total only grows until ResetCounts.
    carrierCount.fetch_add(1, std::memory_order_relaxed);
    g_counts.spawned.fetch_add(1, std::memory_order_relaxed);
    *out = SpawnResult{};
}

void CharacterVariantB::CreateBoardingPoints(CharacterVariantB* carrier) {
    for (int32_t i = 0; i < kBoardingPointCount; ++i) {
        int32_t slot = 0, side = 0;
        // The index doubles as the boarding kind: 0 gives slot 0, side 1 and 3 gives slot 1, side
        // 0. Each point thus lands where GetBoardingPoint will look for it.
        DecodeBoardingKind(&slot, &side, i);
        uint64_t name = 0;
        SlotNameHash(&name, slot, side != 0);
        // A point from an earlier spawn is destroyed before its place is overwritten, as the array
        // holds the pointer through which it is freed.
        BoardingPoint::Destroy(carrier->boardingPoints[i]);
        carrier->boardingPoints[i] =
            BoardingPoint::Create(GetReferencePoint(carrier, slot), carrier->GetHandle(), slot, side, name);
        CarrierPointList::Add(carrier->boardingPoints[i]);
    }
}

void CharacterVariantB::ReleaseBoardingPoints(CharacterVariantB* carrier) {
    // Release leaves the pointers in the array; the points are destroyed by the destructor or by
    // the next CreateBoardingPoints.
    for (BoardingPoint* point : carrier->boardingPoints) BoardingPoint::Release(point);
}

void CharacterVariantB::Shutdown(CharacterVariantB* carrier) {
    for (CarrierPolicy* policy : {carrier->auxObject, carrier->occupancyPolicy, carrier->motionPolicy})
        if (policy != nullptr) CarrierPolicy::Shutdown(policy);
    // The policies above are only shut down and stay allocated, but the motion object goes now.
    // Clearing the pointer keeps the destructor from destroying it twice.
    CarrierMotionObject::Destroy(carrier->motionObject);
    carrier->motionObject = nullptr;
    // The slot may be empty or hold a component of another type; the cast then gives null and the
    // shutdown is skipped.
    if (carrier->componentTable != nullptr)
        if (auto* component = dynamic_cast<CharacterComponent16*>(
                ComponentTable::Get(carrier->componentTable, CharacterComponent16::kSlot)))
            CharacterComponent16::Shutdown(component);
    if (carrier->gaitNavHelper != nullptr) GaitTestObject::Release(carrier->gaitNavHelper);
}

int32_t CharacterVariantB::OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) {
    carrierCount.fetch_sub(1, std::memory_order_relaxed);
    g_counts.removed.fetch_add(1, std::memory_order_relaxed);
    // Cleared only when it names this carrier, so removing any other one leaves the global carrier
    // in place.
    if (globalCarrierHandle.Resolve() == this) globalCarrierHandle.Clear();
    ReleaseBoardingPoints(this);
    Shutdown(this);
    // Clearing the token makes a repeated removal skip the registry.
    if (registryToken != nullptr) {
        CarrierRegistry::Remove(registryToken);
        registryToken = nullptr;
    }
    heldEntity.Clear();
    BodyIgnorePairs::Forget(&physicsBody);
    pairedRider.Clear();
    ReleaseCollisionObject(this);
    // The base goes last because the steps above still need the carrier's handles, body and
    // collision object.
    return Character::OnRemoveFromWorld(a, b, c);
}

void CharacterVariantB::OnLifecycleEvent() {
    Character::OnLifecycleEvent();
    // A pending request stops everything below, so neither the occupants are told nor the cue
    // player released.
    if (pendingRequestSet != 0) return;
    // Each seat is asked by itself, not through slot 2, which would stop at the first character
    // found. Only an occupant whose ActionGate answers false is notified.
    for (int32_t slot : {0, 1})
        if (Character* occupant = GetOccupantCharacter(this, slot);
            occupant != nullptr && !occupant->ActionGate())
            occupant->NotifyCannotAct();
    if (cuePlayer != nullptr) CuePlayer::Release(cuePlayer);
}

namespace {

uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "carriers: 1 spawned (0 refused), 1 in the world (carrierCount 1); 600 updates, 5 gait picks,
// 600 contact probes (2400 contact hits), 0 seatings"
std::string DescribeCarriers() {
    // The number in the world comes from two sources: the registry takes a carrier midway through
    // its spawn and carrierCount rises at the end, so they can differ while a spawn is under way.
    // The counters are read one after another, not as one snapshot.
    const CharacterVariantB::Counts& c = g_counts;
    return std::to_string(Read(c.spawned)) + " spawned (" + std::to_string(Read(c.refused)) + " refused), " +
           std::to_string(CarrierRegistry::Count()) + " in the world (carrierCount " +
           std::to_string(CharacterVariantB::carrierCount.load()) + "); " + std::to_string(Read(c.updates)) +
           " updates, " + std::to_string(Read(c.gaitPicks)) + " gait picks, " +
           std::to_string(Read(c.probesLaunched)) + " contact probes (" +
           std::to_string(Read(c.contactHits)) + " contact hits), " + std::to_string(Read(c.seatings)) +
           " seatings";
}

// Hands over the function rather than its text, so the numbers are those of the moment it is
// called.
const RunSummary::Registration kCarrierSummary{"carriers", &DescribeCarriers};

}  // namespace
