// The carrier's setters and stamps that scripts and behaviour modules call, the forwards to its
// motion object and policies, its small predicates, and the overrides that add a few steps to
// the character's own: record sources, presence, rider bytes, boarding-point use, memory moves.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "character/class/behaviour_state_record.h"
#include "character/core/character_state_handlers.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_setup.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/navigation/movement_body.h"
#include "engine/players/controller_link.h"
#include "engine/world/messages.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"
#include "options/boarding_point.h"
#include "options/game_clock.h"
#include "options/local_player_team.h"
#include "tasks/controller_slots.h"

namespace {

// How many nearby entities the watch test looks through.
constexpr uint32_t kObservedGather = 16;

// Both the frame stamps and the one-frame settings take their time from here, so stamps written
// under one counter value compare equal. The cast gives the signed type that also holds the
// failure mark used further down.
int64_t FrameNow() {
    return static_cast<int64_t>(GetFrameCounter());
}

}  // namespace

// Mode 0 also drops the gait level, because the ridden tick copies that level into the locomotion
// and an old one would otherwise be passed on. Any other mode leaves the level as it was.
void CharacterVariantB::SetCarrierMode(CharacterVariantB* carrier, int32_t value) {
    carrier->carrierMode = value;
    if (value == 0) carrier->gaitLevel = 0;
}

void CharacterVariantB::SetSettingsRecord(CharacterVariantB* carrier, uint64_t record) {
    NamedRef::Init(&carrier->settingsRef, record, kSettingsGroup);
}

void CharacterVariantB::SetOverrideSettings(CharacterVariantB* carrier, uint64_t record) {
    NamedRef::Init(&carrier->overrideSettingsRef, record, kSettingsGroup);
}

// The reference is filled first and then asked whether it holds a record. Only a record that was
// found gets the current frame as its stamp; a miss is logged and stamped with the failure mark,
// so the stamp from an earlier success cannot outlive it.
void CharacterVariantB::SetOneFrameSettings(CharacterVariantB* carrier, uint64_t record) {
    NamedRef::Init(&carrier->oneFrameSettingsRef, record, kSettingsGroup);
    if (NamedRef::IsSet(&carrier->oneFrameSettingsRef)) {
        carrier->oneFrameSettingsFrame = FrameNow();
        return;
    }
    LogError("carrier %s: no locomotion settings record 0x%016llx for this frame", carrier->GetNameText(),
             static_cast<unsigned long long>(record));
    carrier->oneFrameSettingsFrame = kFailedFrame;
}

void CharacterVariantB::StampFlag4(CharacterVariantB* carrier) {
    carrier->flag4Frame = FrameNow();
}

// Value and frame are written together, since the frame is what tells a reader how recent the
// selector is. Setting the same value again still renews the frame.
void CharacterVariantB::SetRecentGaitSelector(CharacterVariantB* carrier, uint8_t value) {
    carrier->gaitTableSelectRecent = value;
    carrier->gaitTableSelectFrame = FrameNow();
}

void CharacterVariantB::StampGaitForce(CharacterVariantB* carrier) {
    carrier->gaitForceFrame = FrameNow();
}

void CharacterVariantB::StampOccupantBlock(CharacterVariantB* carrier) {
    carrier->occupantBlockFrame = FrameNow();
}

// A carrier without a motion object drops the stamp; nothing is remembered for one attached later.
void CharacterVariantB::StampMotionObject(CharacterVariantB* carrier) {
    if (carrier->motionObject != nullptr) carrier->motionObject->stamp = FrameNow();
}

// The notices go out only when the latch changes from off to on. Calling with true three times in
// a row sends them once; false followed by true sends them again. Releasing the latch tells
// nobody.
void CharacterVariantB::SetBrakeLatched(CharacterVariantB* carrier, bool on, int32_t value) {
    (void)value;  // the link keeps the notice only
    // This test has to come before the flag is written below: once the bit is set, the change from
    // off to on can no longer be seen.
    if (on && (carrier->carrierFlags & kBrakeLatchFlag) == 0) {
        // The player's link and the occupant's ride component are looked up separately for slot 0,
        // so either can be told when the other is missing.
        if (ControllerLink* link = ControllerLinks::Get(GetOccupantOfTypeX(carrier, 0)))
            ControllerLink::Tell(link, kStuckNotice);
        if (CharacterComponent15* ride = CharacterComponent15::Of(GetOccupantCharacter(carrier, 0)))
            ride->TellCarrierEvent(kStuckNotice);
    }
    if (on)
        carrier->carrierFlags |= kBrakeLatchFlag;
    else
        carrier->carrierFlags &= ~kBrakeLatchFlag;
}

// The arguments are not passed on; the call is only counted on the motion object. It counts only
// while a pending occupant is marked valid, as for the second forward; the third asks for the
// motion object alone.
void CharacterVariantB::ForwardMotionA(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c) {
    (void)a, (void)b, (void)c;
    if (carrier->motionObject != nullptr && carrier->pendingOccupantValid != 0)
        ++carrier->motionObject->forwards[0];
}

void CharacterVariantB::ForwardMotionB(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c) {
    (void)a, (void)b, (void)c;
    if (carrier->motionObject != nullptr && carrier->pendingOccupantValid != 0)
        ++carrier->motionObject->forwards[1];
}

void CharacterVariantB::ForwardMotionC(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c) {
    (void)a, (void)b, (void)c;
    if (carrier->motionObject != nullptr) ++carrier->motionObject->forwards[2];
}

// Without a motion object the answer is false, so callers need no null test of their own. The two
// policy tests below treat a missing policy in the same way.
bool CharacterVariantB::IsMotionInterrupted(const CharacterVariantB* carrier) {
    return carrier->motionObject != nullptr && carrier->motionObject->interrupting != 0;
}

bool CharacterVariantB::MotionPolicyTestA(const CharacterVariantB* carrier, int32_t argument) {
    (void)argument;
    return carrier->motionPolicy != nullptr && carrier->motionPolicy->testA != 0;
}

bool CharacterVariantB::MotionPolicyTestB(const CharacterVariantB* carrier, int32_t argument) {
    (void)argument;
    return carrier->motionPolicy != nullptr && carrier->motionPolicy->testB != 0;
}

bool CharacterVariantB::IsLinkedOrBase() const {
    return IsPlayerSteeringTarget(this) || Character::IsLinkedOrBase();
}

// Three grounds are tried in turn: an occupant found by the typed lookup in slot 0 or 1, the
// ownership flag, then an announced character in slot 2. The ownership flag counts only outside
// alternate locomotion; a carrier in that state needs one of the other two.
bool CharacterVariantB::IsPlayerControlled() const {
    if (GetOccupantOfTypeX(this, 0) != nullptr || GetOccupantOfTypeX(this, 1) != nullptr) return true;
    if (!IsAlternateLocomotion(this) && (carrierFlags & kOwnedByDistinguished) != 0) return true;
    const Character* occupant = GetOccupantCharacter(this, 2);
    return occupant != nullptr && (occupant->worldFlags & kAnnouncedFlag) != 0;
}

bool CharacterVariantB::IsPlayerCarrierOrFlagged() const {
    constexpr uint32_t kFlaggedBehaviour = 0x2000;  // bit 0x20 of the record's second byte
    if (IsPlayerOrGlobalCarrier(this)) return true;
    return behaviourState != nullptr && (behaviourState->flags & kFlaggedBehaviour) != 0;
}

// A true answer does not promise an entity from GetDriver: this accepts the base's word as well,
// while GetDriver returns the occupant of slot 0 alone, which may be null.
bool CharacterVariantB::HasDriver() const {
    return Character::HasDriver() || GetOccupantOfTypeX(this, 0) != nullptr;
}

WorldEntity* CharacterVariantB::GetDriver() const {
    Character::GetDriver();
    return GetOccupantOfTypeX(this, 0);
}

// The alternate-locomotion test comes first, so the gait entry is not looked up for a carrier in
// another state. A missing entry counts as not riding.
bool CharacterVariantB::IsGaitEntryRiding(const CharacterVariantB* carrier) {
    if (!IsAlternateLocomotion(carrier)) return false;
    const GaitEntry* entry = GetCurrentGaitEntry(carrier);
    return entry != nullptr && entry->ridingFlag != 0;
}

// The answer is false at once when the relation test holds between the two teams. Otherwise one
// gathered entity of the local team is enough, provided the ready flag is clear. Only the gathered
// entities are looked at, so a team member left out of a full gather is not noticed.
bool CharacterVariantB::IsObservedByLocalTeam(const CharacterVariantB* carrier) {
    const uint8_t local = LocalPlayerTeam();
    if (TeamRelations::Test(TeamRelations::GetTable(), carrier->team, local)) return false;
    // Up to two of the local team among the entities near it (the gather leaves the carrier out).
    WorldEntity* near[kObservedGather] = {};
    const uint32_t count =
        WorldEntity::GatherNearbyEntities(carrier, 0, near, kObservedGather, kObservedGather);
    int32_t found = 0;
    for (uint32_t i = 0; i < count && found < 2; ++i)
        if (near[i] != carrier && near[i]->team == local) ++found;
    return found > 0 && (carrier->carrierFlags & kReadyFlag) == 0;
}

// One tick settles the motion object's pause state, hands over the gait level, and then takes one
// of two ways. With the ridden-control module active, that module's step does the rest; otherwise
// the carrier may move to its target and asks its controller to steer towards a point straight
// ahead.
void CharacterVariantB::RiddenControlTick(CharacterVariantB* carrier) {
    GetMessageCounts().controlTicks.fetch_add(1, std::memory_order_relaxed);
    CarrierMotionObject* motion = carrier->motionObject;
    // Read once, so the pause below and the gait hand-over after it act on the same answer even if
    // the state changes in between.
    const bool held = IsModeOneOrBusy(carrier);
    if (motion != nullptr) {
        if (held) {
            // This counts ticks spent held, not separate halts: a hold lasting ten ticks adds ten.
            ++motion->stops;
            motion->paused = 1;
        } else {
            motion->paused = 0;
            motion->weight = 1.0f;
        }
    }
    // The level reaches the locomotion only while the carrier is held with an occupant in slot 0;
    // at other times the locomotion keeps its mode.
    if (held && GetOccupantOfTypeX(carrier, 0) != nullptr && carrier->locomotion != nullptr)
        carrier->locomotion->mode = carrier->gaitLevel;
    // Starts at zero so that the comparison below has a defined value to read even if the lookup
    // writes nothing.
    uint64_t module = 0;
    Character::GetActiveModuleId(carrier, &module);
    if (module == kRiddenControlModule) {
        RiddenControlStep(carrier, module);
        return;
    }
    if (IsPlayerRidingActive(carrier)) MoveToTarget(carrier);
    if (motion != nullptr) motion->resume = 0;
    // The position serves as the starting value, and GetAimCentre may replace it with its own.
    Vec4 centre = carrier->transform.position;
    carrier->GetAimCentre(&centre);
    // The carrier's local +Z axis is turned into world space and flattened, so that a slope does
    // not tilt the point up or down.
    Vec4 forward = Transform::Rotate(&carrier->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    forward.y = 0.0f;
    const float length = Length3(forward);
    // Flattening shortens the vector, so it is scaled back to length 1 to keep the distance ahead
    // constant: (0, 0.6, 0.8) becomes (0, 0, 0.8) and then (0, 0, 1). A carrier facing almost
    // straight up or down leaves nothing to scale; world +Z then stands in and avoids a division
    // by zero.
    forward = length > 1.0e-5f ? forward * (1.0f / length) : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    const Vec4 point = centre + forward * kAheadDistance;
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kSteeringRequest;
    // The point travels as raw bytes at the start of the parameters, so whoever handles this
    // request type must read it back as a Vec4.
    std::memcpy(request.params, &point, sizeof point);
    // The permission check is given the request itself, which is why the request is filled in
    // completely first. A refusal leaves the counter alone, and the next tick that gets here
    // simply tries again.
    if (carrier->controllerSlots != nullptr && carrier->CanUseControllerSlot(4, request)) {
        ControllerSlots::ActivateInBothBanks(carrier->controllerSlots, 4, request, kSteerDuration);
        ++carrier->aheadRequests;
    }
}

namespace {

// The held carrier's step runs its ridden-control tick, then the character's step.
class CarrierStateHandlers : public CharacterStateHandlers {
public:
    // The tick runs before the base step, so the steering it requests is already in place when
    // that step runs. An object that holds no carrier gets the base step only.
    void OnStateStep(EntityStateObject* object) const override {
        if (CharacterVariantB* carrier = CharacterVariantB::CastAny(HeldCharacter(object)))
            CharacterVariantB::RiddenControlTick(carrier);
        CharacterStateHandlers::OnStateStep(object);
    }
    // A forwarded call for an object with a held character runs a whole step first, ridden tick
    // included, before the base forwards it. Each such call therefore advances the controls once
    // more.
    void ForwardToHandleOwner(EntityStateObject* object, int32_t a, int32_t b, int32_t c) const override {
        if (HeldCharacter(object) != nullptr) OnStateStep(object);
        CharacterStateHandlers::ForwardToHandleOwner(object, a, b, c);
    }
};

}  // namespace

// One handler object serves all carriers: it is built on the first call and lives until the
// program ends. It must stay free of per-carrier state, which belongs on the carrier reached
// through the state object.
const EntityStateHandlers* CharacterVariantB::GetStateHandlers() const {
    static const CarrierStateHandlers handlers;
    return &handlers;
}

void CharacterVariantB::UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) {
    if (cuePlayer != nullptr) CuePlayer::Notify(cuePlayer, a, b, c);
    Character::UpdateOwnedObjects(a, b, c);
}

// The base fills the record first, so the kind and handle written here replace whatever it put
// there. The null test comes after the base call, which therefore sees a null record too.
void CharacterVariantB::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    Character::FillRecordSource(record, a, b);
    if (record == nullptr) return;
    record->kind = 4;
    record->callbackHandle = GetHandle();
}

PhaseResult* CharacterVariantB::PassRequestToInventory(PhaseResult* out, const void* request,
                                                       const void* subject) {
    *out = {};
    return Character::PassRequestToInventory(out, request, subject);
}

// The source must hold at least four readable bytes. The carrier keeps its own copy beside
// whatever the base does with them.
void CharacterVariantB::CopyRiderBytes(const uint8_t* source) {
    Character::CopyRiderBytes(source);
    for (int32_t i = 0; i < 4; ++i) eventBytes[i] = source[i];
}

void CharacterVariantB::DumpSettings(const CharacterVariantB* carrier) {
    const Settings* settings = GetSettings(carrier);
    if (settings == nullptr) return;
    const Settings::Motion& m = settings->motion;
    const float* v = settings->values;
    LogToChannel(
        kWarningLevel,
        "carrier %s settings: %g %g %g %g %g %g %g %g; target %g %g %g; bounds %g %g; time %g; ramps %g "
        "%g; lateral %g; blend %g; smoothing %g; link %s; sub-record %s",
        carrier->GetNameText(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], settings->target.x,
        settings->target.y, settings->target.z, m.upperBound, m.lowerBound, m.timeConstant, m.rampUp,
        m.rampDown, m.lateralScale, m.blendInput, m.smoothingRate, settings->link != nullptr ? "yes" : "no",
        settings->subRecord != nullptr ? "yes" : "no");
}

void CharacterVariantB::OnBoardingPointUsed(BoardingPoint* point, const TypedValue& subject, int32_t a,
                                            int32_t b) {
    (void)a, (void)b;
    if (point == nullptr) return;
    // The carrier may have gone since the point was offered: its use then tells nobody.
    CharacterVariantB* carrier = CastAny(point->carrier.Resolve());
    if (carrier == nullptr) return;
    EntityHandle user;
    // The subject has to carry a handle to an entity that still exists; for anything else no
    // message is sent. The reply is received only because the call needs a place for it, and is
    // then dropped.
    EventArg::GetHandle(subject, &user);
    if (user.Resolve() == nullptr) return;
    TypedValue reply;
    SendNamedMessage(&reply, carrier->GetHandle(), kBoardingUsedMessage, user);
}

// Called when a block of memory has moved by delta: pointers into the old range are shifted and
// others stay as they are. A new pointer member that may point into such a block needs its own
// line here, or it keeps pointing at the old place after a move.
void CharacterVariantB::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    Character::Relocate(delta, oldBegin, oldEnd);
    MoveIfInside(auxObject, delta, oldBegin, oldEnd);
    MoveIfInside(motionObject, delta, oldBegin, oldEnd);
    MoveIfInside(motionPolicy, delta, oldBegin, oldEnd);
    MoveIfInside(occupancyPolicy, delta, oldBegin, oldEnd);
    MoveIfInside(cuePlayer, delta, oldBegin, oldEnd);
    MoveIfInside(pointList40.data, delta, oldBegin, oldEnd);
    // The loop variable is a reference to the pointer, so the array's own entry is rewritten; a
    // plain copy would leave the array unchanged.
    for (BoardingPoint*& point : boardingPoints) MoveIfInside(point, delta, oldBegin, oldEnd);
    MoveIfInside(pointListA5.data, delta, oldBegin, oldEnd);
    MoveIfInside(pointListB5.data, delta, oldBegin, oldEnd);
    MoveIfInside(gaitNavHelper, delta, oldBegin, oldEnd);
    MoveIfInside(occupantLink, delta, oldBegin, oldEnd);
}

namespace {

constexpr const char* kSetupNameFormat = "%s.carrier_setup";
// The length includes the terminating zero. A longer name is cut to 127 characters before it is
// hashed, so stems that differ only beyond that point would share a hash.
constexpr int32_t kSetupNameLength = 128;
constexpr uint64_t kGraphNodeKind = 0x9a7ce19baa54c278;
constexpr uint64_t kLayerNodeKind = 0xafc72554d0f6393d;
constexpr int32_t kGraphNodeRecord[4] = {1, 14, 0x20000, 2};
constexpr int32_t kLayerNodeRecord[4] = {1, 6, 1, 2};
constexpr int32_t kPoseBinding = 54;
// The set-up's parameters: the first group before the layer node, the second after the pose
// binding, whose parameters the component is then given.
constexpr AnimationSetupRecord::Parameter kFirstGroup[] = {
    {CharacterVariantB::kChannelParameter, 1, 129, 1, 1},
    {0x1f3ff22703056a1f, 1, 15, 2, 1},
    {0x392897a6ff0f2e78, 2, 16, 2, 1},
    {0x90ecf02e93e65dca, 1, 16, 2, 1},
    {0xcfa272c0a6fb2a81, 2, 17, 2, 1}};
constexpr AnimationSetupRecord::Parameter kSecondGroup[] = {{0x764e07dbc79175ba, 1, 40, 2, 2},
                                                            {0x953b9b5b3bf4ed65, 2, 42, 2, 2}};

// The flags the carrier's tuning turns on; one that cannot be set is logged and skipped.
void SetDefaultFlags(CharacterVariantB* carrier, AnimationComponent* setup) {
    const TuningRecord* tuning = carrier->tuningRecord;
    if (tuning == nullptr) return;
    for (int32_t i = 0; i < tuning->defaultFlagCount; ++i) {
        AnimParameter* flag = AnimationComponent::AddParameter(setup, tuning->defaultFlags[i]);
        if (flag == nullptr) {
            LogError("carrier %s: its set-up cannot set the flag %016llx", carrier->GetDisplayName(),
                     static_cast<unsigned long long>(tuning->defaultFlags[i]));
            continue;
        }
        AnimParameter::SetFloat(flag, 1.0f, 0.0f, 0);
    }
}

}  // namespace

// The last argument is passed along, but the builder ignores it.
void CharacterVariantB::BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) {
    BuildAnimationSetup(this, out, node, a);
}

// The order matters: the name override is stored first, then the parameter table is required, then
// the tuning's flags are set. A set-up without a table therefore still gets the override, and one
// that returns its held result has also had its flags set again.
void CharacterVariantB::BuildAnimationSetup(CharacterVariantB* carrier, SpawnResult* out,
                                            AnimationComponent* setup, int32_t /*argument*/) {
    char name[kSetupNameLength];
    std::snprintf(name, sizeof(name), kSetupNameFormat, carrier->GetParameterNameStem());
    AnimationComponent::SetOverrideValue(setup, HashName64(name), static_cast<uint64_t>(carrier->scriptId));
    if (AnimationComponent::GetParameterBlock(setup) == nullptr) {
        *out = SpawnResult{kNoParameterTable, nullptr};
        return;
    }
    SetDefaultFlags(carrier, setup);
    // A set-up that already holds a result keeps it.
    if (uint64_t held = 0; AnimationComponent::GetOverrideValue(setup, kSetupHeldValue, &held) &&
                           static_cast<int32_t>(held) > 0) {
        *out = SpawnResult{static_cast<int32_t>(held), nullptr};
        return;
    }
    *out = SpawnResult{};
    AnimationSetupRecord* record = AnimationSetups::For(setup);
    // The result has already been reset, so a set-up without a record reports the plain result
    // although nothing was built or counted.
    if (record == nullptr) return;
    // The parameter calls name no node, so their place in this sequence is all that ties a group
    // to its position. Keep the order when adding a node or a parameter.
    AnimationSetups::DefineNode(record, kGraphNodeKind, kGraphNodeRecord);
    for (const AnimationSetupRecord::Parameter& parameter : kFirstGroup)
        AnimationSetups::DefineParameter(record, parameter);
    AnimationSetups::DefineNode(record, kLayerNodeKind, kLayerNodeRecord);
    AnimationSetups::ActivateNode(record, kLayerNodeKind);
    AnimationSetups::BindPose(record, kPoseBinding);
    AnimationSetups::FinishPoseBinding(record);
    for (const AnimationSetupRecord::Parameter& parameter : kSecondGroup) {
        AnimationSetups::DefineParameter(record, parameter);
        AnimationComponent::EnsureParameter(setup, parameter.name, parameter.kind, 0);
    }
    // Reached only after a full build, so early returns are not counted. Relaxed order is enough
    // because the number guards no other data.
    GetMotionCounts().setupsBuilt.fetch_add(1, std::memory_order_relaxed);
}

// A repeated call keeps the record already held. If the pool has none to give, the result is still
// the plain one and the carrier goes on without a record, which the update below allows for.
void CharacterVariantB::AcquirePresenceRecord(SpawnResult* out) {
    *out = SpawnResult{};
    if (ownPresence != nullptr) return;
    ownPresence = PresencePool::Take();
    if (ownPresence == nullptr) return;
    ownPresence->words[1] = static_cast<uint64_t>(scriptId);
    presenceRecord = ownPresence->words;
}

// Updates are made only while the carrier publishes its own record and that record carries a
// nonzero id. A carrier whose script id is 0 holds a record but never refreshes it.
void CharacterVariantB::UpdatePresenceRecord() {
    if (ownPresence == nullptr || presenceRecord != ownPresence->words || presenceRecord[1] == 0) return;
    UpdateFootprint(this);
    ownPresence->vector = transform.position;
    GetMotionCounts().presenceUpdates.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::TellMovementBodyOwner(CharacterVariantB* carrier) {
    // The cast is unchecked: whatever is stored in movementBody must really be a MovementBody. A
    // carrier without one is skipped.
    if (auto* body = static_cast<MovementBody*>(carrier->movementBody)) body->owner = carrier->GetHandle();
}
