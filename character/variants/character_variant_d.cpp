/*
 * Runs a character that throws objects: its spawn and removal, the check of the throw's arc, the
 * launch, the watch for objects flying at it, its place on world entry and its per-frame probes,
 * emitter and glance. Throw targets live in the event tracker; UpdateThrowTrajectory casts rays
 * along the arc to the active one, and CollectTrajectoryResult later turns the hits into
 * trajectoryClear. The grab and release events look up the running throw task, and the release
 * launches from that task's params. ownEventTracker owns the tracker made at spawn while
 * eventTracker may alias it, so the alias is cleared before a delete. Spawn, task set-up and world
 * entry stop when variant C's version reports a code of 1 or more.
 */
#include "character/variants/character_variant_d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/linked_item_record.h"
#include "character/class/scalar_source.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "engine/actors/stored_target_profiles.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/session_kind.h"
#include "engine/data/data_ref.h"
#include "engine/data/keyed_vector.h"
#include "engine/data/tuning_values.h"
#include "engine/interaction/approach_requests.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/point_table_query.h"
#include "engine/interaction/spawned_object.h"
#include "engine/motion/moving_objects.h"
#include "engine/motion/projectile.h"
#include "engine/spatial/segment_closest.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_references.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/kind_notices.h"
#include "engine/world/registered_class.h"
#include "engine/world/removal_state.h"
#include "engine/world/world.h"
#include "gameplay/named_point_sampler.h"
#include "knowledge/event_tracker.h"
#include "knowledge/throw_target_pair.h"
#include "navigation/inventory.h"
#include "targeting/look/target_request.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"
#include "world/attached_state.h"

namespace {

// One row of the spawn point table: the kind to match, the flags handed to the point query, and
// the side (0, 1 or 2) that ChooseSpawnPoint compares with the owner's state.
struct SpawnPointKinds {
    uint64_t kind;
    uint32_t flags;
    int32_t side;
};

// Shared by all characters of this class, so the numbers are totals for the run and not for one
// character.
CharacterVariantD::Counts g_counts;

// Relaxed order is enough because the counters are only totals: no other data is published through
// them.
void Count(std::atomic<uint64_t>& count) {
    count.fetch_add(1, std::memory_order_relaxed);
}

// The class constants: the probes' reach, the epsilon below which a direction has no length,
// the arc's step and gravity, its default flight time and the
// height its rays start at, and the launch's vertical cap.
constexpr float kProbeReach = 0.5f;
constexpr float kEpsilon = 1.0e-4f;
// The share of the flight one ray covers, so kArcRays steps add up to the whole flight.
constexpr float kArcStep = 1.0f / CharacterVariantD::kArcRays;
// Already holds the one half of the fall formula, so the arc multiplies it by t squared alone; a
// second half there would flatten the arc.
constexpr Vec4 kArcGravity{0.0f, -0.5f * kProjectileGravity, 0.0f, 0.0f};
constexpr float kDefaultFlightTime = 1.0f;
constexpr float kRayLane = 1.0f;  // the fourth lane of a ray's start
constexpr float kVerticalCap = 20.0f;
constexpr uint32_t kProbeMask = 31;
constexpr int32_t kTaskParameterMode = 3;
// Bit 3 of the step flags: the character keeps the place it was spawned at.
constexpr uint8_t kKeepsPlaceStepFlag = 0x08;
// Probe B: how far ahead (by the spread of the two points) and how high above the character.
constexpr float kProbeAheadFactor = 1.0f;
constexpr float kProbeAheadHeight = 0.5f;
constexpr Vec4 kDefaultForward{0.0f, 0.0f, 1.0f, 0.0f};

// The incoming scan: the radius it looks in, how far ahead an object's flight is followed,
// the vertical pull of that flight, the reach above the character's feet, the speeds below
// which an object is not worth it, and the distances that raise a request.
constexpr float kIncomingRadius = 30.0f;
constexpr float kIncomingLookAhead = 1.0f;
// The same halved gravity as in kArcGravity, kept as a scalar because only the vertical part of
// the flight needs it.
constexpr float kIncomingPull = -0.5f * kProjectileGravity;
// Added to the feet position to give the top of the upright segment that incoming flights are
// measured against.
constexpr Vec4 kReachOffset{0.0f, 2.0f, 0.0f, 0.0f};
constexpr float kIncomingSpeedLimit = 2.0f;
constexpr float kIncomingHeightLimit = 0.5f;
constexpr float kIncomingDistanceLimit = 6.0f;
constexpr float kIncomingFloor = -1.0f;
constexpr float kIncomingMinimumParameter = 1.0e-3f;
constexpr float kIncomingMaximum = 1.0e30f;
constexpr float kIncomingReactDistance = 3.0f;
constexpr float kIncomingNearDistance = 1.0f;
// A larger number is more pressing: a near object can displace a held request of priority 3, a far
// one cannot until that request has expired.
constexpr int32_t kNearPriority = 4;
constexpr int32_t kFarPriority = 2;
// How the request looks at a near and at a far object.
constexpr TargetLimits kNearRequest{10.0f, 0.0f, 180.0f};
constexpr TargetLimits kFarRequest{30.0f, 0.0f, 120.0f};

// World entry: the box the spawn points are looked for in, the offset a snapped character
// stands at, the largest distance a point is taken from and the record's weight.
constexpr Vec4 kSpawnPointExtent{4.0f, 2.0f, 4.0f, 0.0f};
constexpr Vec4 kSpawnPointOffset{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kSpawnPointMaximum = 1.0e30f;
constexpr SpawnPointKinds kSpawnPointKinds[5] = {{0x1f7698c061c208c9, 66, 0},
                                                 {0x2407637546e597a1, 1, 1},
                                                 {0x3fb6d7987b09ae82, 1, 2},
                                                 {0x69d88ef4b2618980, 1, 0},
                                                 {0xef3b788fe726687d, 64, 0}};
// The nearby point: x above the first threshold takes it; otherwise, above the second, the
// engine's fallback is asked.
constexpr float kNearbyPointThreshold = 0.5f;
// Between the two thresholds only the base search is tried: 0.4 skips this class's own point, and
// 0.25 or less gives no point at all.
constexpr float kNearbyPointFallbackThreshold = 0.25f;

// The effect keys of the four thrown kinds.
constexpr uint64_t kProjectileKinds[4][2] = {{0x2a3164cb4a1c95d9, 0x5588ad085a1fc3df},
                                             {0xcb7e4696d38d13e3, 0xcddb9ff5a0da1f2b},
                                             {0xe11aca4625d26fa9, 0x63da9a692d8640c9},
                                             {0xf9236d1e24832c9a, 0x2490a725040ab6be}};

// The behaviour-state flags the spawn sets: bit 5 of the second byte, bit 2 of the first
// (bit 3 of the first is cleared).
constexpr uint32_t kSecondByteBit5 = 0x2000;
constexpr uint32_t kFirstByteBit2 = 0x04;
constexpr uint32_t kFirstByteBit3 = 0x08;

// The item record's defaults: a slot of none (0xffff), then -1.
constexpr int16_t kNoSlot = -1;
// The session kinds under which the emitter's session parameter is raised.
constexpr int32_t kRaisedSessionKinds[4] = {0, 1, 2, 4};
constexpr uint32_t kEmitterFlagBit = 1u << 28;
// The glance: how far it looks, the axes it looks along and to the side, how far ahead an object
// must lie, and below which glance value it chooses a side afresh.
constexpr float kGlanceMaximum = 100.0f;  // squared distance
// The square of this radius is kGlanceMaximum (10 times 10 is 100); change the two together, since
// distances are compared squared.
constexpr float kGlanceRadius = 10.0f;
constexpr int32_t kGlanceCapacity = 32;
constexpr Vec4 kGlanceForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kGlanceSide{1.0f, 0.0f, 0.0f, 0.0f};
// Compared with the cosine between the character's forward axis and the direction: 0.3 lets in
// objects up to about 72 degrees off that axis.
constexpr float kGlanceAhead = 0.3f;
constexpr float kGlanceSideThreshold = 0.5f;
// Bit 4 of a target's snapshot flags: nothing thrown at it stays with it.
constexpr uint16_t kSnapshotFreeBit = 0x10;

// Returns a unit vector, or world forward for a vector too short to have a direction. The test is
// on the squared length, so 1.0e-4 means a length of 0.01 or less, and the division can't be by
// zero.
Vec4 Normalised(const Vec4& v) {
    const float length2 = Dot3(v, v);
    if (length2 <= kEpsilon) return kDefaultForward;
    return v * (1.0f / std::sqrt(length2));
}

// A vector parameter of the character (a named point), or its position without one.
Vec4 PointParameter(const CharacterVariantD* c, uint64_t key) {
    Vec4 point = c->transform.position;
    // The point is preset to the position, so a name that isn't found leaves a usable value.
    c->GetNamedPoint(key, &point);
    return point;
}

uint8_t ByteOf(const TypedValue& value) {
    // The cast keeps the low eight bits, so a value of 300 is stored as 44.
    return static_cast<uint8_t>(EventArg::GetInt32(value, 255));
}

// Forgets the object and its item id together; the entity itself is not removed here.
void DropLinked(CharacterVariantD* c) {
    c->linkedObject = EntityHandle{};
    c->linkedItemId = 0;
}

// How far along a-b the point nearest to p lies, 0 for a segment of no length.
float SegmentParameter(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 along = b - a;
    const float length2 = Dot3(along, along);
    // The result is not clamped. For a at height 0, b at height 2 and p at height 1 it is 2 / 4 =
    // 0.5, and a p beyond b gives more than 1.
    return length2 > kEpsilon ? Dot3(p - a, along) / length2 : 0.0f;
}

}  // namespace

CharacterVariantD::Counts& CharacterVariantD::GetCounts() {
    return g_counts;
}

// A counter missing from this list keeps its value over a reset, so a new one in Counts has to be
// added here too.
void CharacterVariantD::ResetCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_counts.spawned, &g_counts.trackersRefused, &g_counts.emittersStarted, &g_counts.probeSubmits,
          &g_counts.arcChecks, &g_counts.arcsClear, &g_counts.launches, &g_counts.incomingScans,
          &g_counts.incomingRequests, &g_counts.carrierReleases, &g_counts.detaches, &g_counts.spawnPoints,
          &g_counts.glances, &g_counts.grabs, &g_counts.releases, &g_counts.profilesCopied,
          &g_counts.approaches})
        count->store(0, std::memory_order_relaxed);
}

// The record is stamped first so that type checks see this class. The probes and the ray batch are
// built by explicit Construct calls, which the destructor matches with Destroy and Release.
CharacterVariantD::CharacterVariantD() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    emitterHandle = EmitterHandle{0, 0, 1};
    PointProbe::Construct(&probeA);
    PointProbe::Construct(&probeB);
    probeAStamp = 0;
    spawnStamp2 = 0;
    RayQueryBatch::Construct(&trajectoryRays);
    linkedObject = EntityHandle{};
    seatedFlag = 0;
    scriptFlag = 0;
    scriptValue = 0;
}

CharacterVariantD::~CharacterVariantD() {
    // Tasks are cleared while this class's members still exist, before the ray batch and the
    // probes are torn down.
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    RayQueryBatch::Release(&trajectoryRays);
    PointProbe::Destroy(&probeB);
    PointProbe::Destroy(&probeA);
    if (ownEventTracker != nullptr) {
        // The base destructor runs after this body, so the alias must not be left pointing at the
        // deleted tracker.
        if (eventTracker == ownEventTracker) eventTracker = nullptr;
        delete ownEventTracker;
    }
}

void* CharacterVariantD::Create(void* /*context*/, void* memory) {
    return FactoryCreate<CharacterVariantD>(memory);
}

// Sets this class's own state, lets variant C spawn, then adds what depends on that spawn: source
// modes, event memory, parameters, collision filter, carrier and emitter. An early return leaves
// the code in out, and the spawn is not counted.
void CharacterVariantD::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    SetTeam(7);
    PointProbe::Init(&probeA, kProbeReach);
    // Never, and not time zero, so that nothing reads as a recent positive probe before the first
    // one arrives.
    probeAStamp = kNeverTime;
    PointProbe::Init(&probeB, kProbeReach);
    probeBResult = 0;
    spawnByte = 0;
    spawnStamp2 = kNeverTime;
    // Set before the base spawn runs, and tested again below to decide whether the character gets
    // an event memory.
    worldFlags |= kPlayerTeamFlag;
    trajectoryClear = 0;
    SetAssociatedObject(nullptr);
    // All bits set stands for no mark yet; HandleMessage replaces it with the clock's session.
    sessionMark = ~uint64_t{0};
    CharacterVariantC::InitialiseFromSpawn(out, params);
    if (out->code >= 1) return;
    if (scalarSource != nullptr) {
        scalarSource->SetMode(1);
        scalarSource->SetChannel(1, true);
    }
    // The bits are set first and bit 3 cleared last, leaving the others alone: flags of 0x0008
    // become 0x200c and then 0x2004.
    if (behaviourState != nullptr)
        behaviourState->flags = (behaviourState->flags | kSecondByteBit5 | kFirstByteBit2) & ~kFirstByteBit3;
    // The null test keeps a tracker that already exists, since making a second one would leak the
    // first.
    if ((worldFlags & kPlayerTeamFlag) != 0 && ownEventTracker == nullptr) {
        // A thrower without event memory would aim at nothing: the spawn fails instead.
        ownEventTracker = new (std::nothrow) EventTracker();
        // The nothrow form of new gives null instead of throwing, so the failure can be reported
        // through out.
        if (ownEventTracker == nullptr) {
            Count(g_counts.trackersRefused);
            LogError("%s: no room for the event memory of a thrower", GetDisplayName());
            *out = SpawnResult{};
            out->code = kAllocationFailed;
            return;
        }
        eventTracker = ownEventTracker;
    }
    const TypedValue* first = SpawnParameterSet::Find(params, kFirstByteParameter);
    if (first != nullptr) byteParameters[0] = ByteOf(*first);
    // The bytes are packed in order of presence: if only the second parameter is given, its value
    // goes into byteParameters[0].
    if (const TypedValue* second = SpawnParameterSet::Find(params, kSecondByteParameter))
        byteParameters[first != nullptr ? 1 : 0] = ByteOf(*second);
    physicsProxy.filterFlags |= kProxyFilterFlag;
    // The commit has to follow the change to filterFlags, or it would work from the old flags.
    PhysicsProxy::CommitCollisionFilter(&physicsProxy, 0, 0.0f);
    // Seats the character now if its carrier can already be resolved; if not, seatedFlag stays set
    // and Update tries again.
    ReleaseCarrierIfSeated(this);
    EmitterSource source;
    source.entity = GetHandle();
    emitterHandle = EmitterService::Start(Transform{}, kEmitterKey, EntityHandle{}, source);
    // A handle alone doesn't prove a running emitter, so it is looked up before it is counted.
    if (EmitterService::Find(emitterHandle) != nullptr) Count(g_counts.emittersStarted);
    lifecycleNoticeByte = 1;
    physicsProxy.filterFlags |= kProxyThrowerFlag;
    spawnPointKind = SpawnParameterSet::GetU64(params, kSpawnPointKey, 0);
    Count(g_counts.spawned);
}

int32_t CharacterVariantD::OnRemoveFromWorld(int32_t a, int32_t b, int32_t c) {
    // The character's reference to the held object goes with it; the object lives on.
    EntityReferences::Release(DetachHeldObject());
    EmitterService::Stop(emitterHandle, 0);
    // Only an alias of the owned tracker is cleared; a tracker that came from elsewhere stays in
    // place.
    if (eventTracker == ownEventTracker) eventTracker = nullptr;
    delete ownEventTracker;
    // Nulling the owner keeps the destructor from deleting it twice and lets a later spawn make a
    // new tracker.
    ownEventTracker = nullptr;
    return CharacterVariantC::OnRemoveFromWorld(a, b, c);
}

// Writes one key parameter on top of variant C's, taken from the description or else its default.
// The base call must come first: taskController is used without a null test afterwards.
PhaseResult* CharacterVariantD::InitialiseTaskParameters(PhaseResult* out,
                                                         const SpawnParameterSet* description, uint64_t arg) {
    CharacterVariantC::InitialiseTaskParameters(out, description, arg);
    if (out->code >= 1) return out;
    const TypedValue value = TypedValue::MakeKey(
        SpawnParameterSet::GetU64(description, kTaskParameterKey, kTaskParameterDefault), ValueTag::Key);
    taskController->SetParameter(kTaskParameterKey, &value, kTaskParameterMode);
    *out = PhaseResult{};
    return out;
}

void CharacterVariantD::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    // The base fills the record first so that the kind written after it is the one that stays.
    CharacterVariantC::FillRecordSource(record, a, b);
    if (record != nullptr) record->kind = kRecordSourceKind;
}

void CharacterVariantD::HandleMessage(NamedMessage* message) {
    if (message->id == kSessionMarkMessage) {
        // Storing the clock's session, not a flag, makes the mark lapse by itself once the session
        // changes. The message ends here and is not passed on to variant C.
        sessionMark = ClockOf(this)->session;
        return;
    }
    CharacterVariantC::HandleMessage(message);
}

// Turns the throw module event into a named message carrying this character's handle and reports
// it handled; the reply is not read. Any other event, null included, goes to variant C.
bool CharacterVariantD::HandleModuleEvent(const NamedEventSource* event) {
    if (event == nullptr || event->sourceName != kThrowModuleEvent)
        return CharacterVariantC::HandleModuleEvent(event);
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kThrowEventMessage, GetHandle());
    return true;
}

// Hands a seated character over to its carrier as pending occupant. It runs at spawn and in each
// Update, and does nothing once seatedFlag is 0.
void CharacterVariantD::ReleaseCarrierIfSeated(CharacterVariantD* character) {
    if (character->seatedFlag == 0) return;
    CharacterVariantB* carrier = CharacterVariantB::Cast(character->carrierHandle.ResolveAndTouch());
    // The flag is left set on purpose of the retry: a carrier that doesn't resolve yet is looked
    // up again on the next call.
    if (carrier == nullptr) return;
    // Slot 0 is preferred; if someone sits there the character is put down for slot 1, whose state
    // isn't tested.
    const bool taken = CharacterVariantB::IsSlotOccupied(carrier, 0);
    CharacterVariantB::SetPendingOccupant(carrier, character, taken ? 1 : 0);
    character->seatedFlag = 0;
    Count(g_counts.carrierReleases);
}

// Clears the pending occupant and, if auxFlags asks for it, frees the slots this character holds.
// The character's own fields are reset even when the carrier is gone.
void CharacterVariantD::DetachFromCarrier(CharacterVariantD* character) {
    Count(g_counts.detaches);
    if (CharacterVariantB* carrier = CharacterVariantB::Cast(character->carrierHandle.ResolveAndTouch())) {
        CharacterVariantB::SetPendingOccupant(carrier, nullptr, 0);
        if ((character->auxFlags & kReleaseOnDetachFlag) != 0) {
            // Both slots are checked against this character, so another occupant of the same
            // carrier keeps its seat.
            for (int32_t slot = 0; slot < 2; ++slot)
                if (CharacterVariantB::GetOccupantCharacter(carrier, slot) == character)
                    CharacterVariantB::ReleaseOccupant(carrier, nullptr, slot, false);
        }
    }
    character->seatedFlag = 0;
    // Cleared only after the carrier has been resolved from it above.
    character->carrierHandle = EntityHandle{};
    character->supportState = 1;
}

// Gives the character the item, then spawns the object that shows it and links the two. If the
// spawn fails, linkedObject stays empty while linkedItemId still names the item.
void CharacterVariantD::SpawnLinkedObject(CharacterVariantD* character, uint64_t itemHash,
                                          uint64_t spawnData) {
    // Drops the old link first, so a failed spawn can't leave the new item id beside the former
    // object's handle.
    DropLinked(character);
    character->linkedItemId = itemHash;
    LinkedItemRecord item;
    item.positions[0] = kNoPosition;
    item.positions[1] = kNoPosition;
    item.index = -1;
    item.slotA = kNoSlot;
    item.slotB = -1;
    item.settingByte = GlobalModeFlag;
    Character::GiveItemByHash(character, &item, itemHash, true, 0);
    if (character->eventTracker != nullptr)
        EventTracker::GetItemProfile(character->eventTracker, item.profile, itemHash);
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kLinkedObjectType, nullptr, character->transform);
    SpawnParams::Init(&params, 0);
    // Only a pointer to the local record is stored, so item has to outlive the SpawnEntity call
    // below.
    params.creationRecord = &item;
    SpawnParameterSet::Set(&params.parameters, kLinkedItemParameter, TypedValue::MakeKey(itemHash));
    SpawnParameterSet::Set(&params.parameters, kLinkedDataParameter, TypedValue::MakeKey(spawnData));
    if (WorldEntity* spawned = SpawnEntity(&params)) character->linkedObject = spawned->GetHandle();
}

int32_t CharacterVariantD::DropLinkedHandle(CharacterVariantD* character) {
    DropLinked(character);
    return 0;
}

// ---- the throw arc ----

TargetSpecPair* CharacterVariantD::GetTargetSpecs(const CharacterVariantD* character) {
    return character->eventTracker != nullptr ? &character->eventTracker->throwTargets : nullptr;
}

void CharacterVariantD::PromoteTargetSpecs(CharacterVariantD* character) {
    if (TargetSpecPair* specs = GetTargetSpecs(character)) TargetSpecPair::PromotePending(specs);
}

// Updates one linked point per call: the first active entry if it is set, and the second only when
// the first is not.
void CharacterVariantD::AdvanceActiveTargetSpec(CharacterVariantD* character) {
    TargetSpecPair* specs = GetTargetSpecs(character);
    if (specs == nullptr) return;
    if (TargetSpecPair::IsSet(specs->active[0]))
        LinkedPoint::Update(&specs->active[0]);
    else if (TargetSpecPair::IsSet(specs->active[1]))
        LinkedPoint::Update(&specs->active[1]);
}

// Picks the clip for a throw at a live target or at a bare point. towardTarget is written even
// when the clip is null, so callers can read it either way.
const AnimClip* CharacterVariantD::LaunchResource(const CharacterVariantD* character, bool* towardTarget) {
    // A target whose use is done no longer counts.
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    *towardTarget = target != nullptr && target->done == 0;
    return AnimationComponent::GetResource(Entity::GetAnimationComponent(character),
                                           *towardTarget ? kTargetLaunchResource : kPointLaunchResource);
}

Vec4 CharacterVariantD::LaunchPoint(CharacterVariantD* character, const AnimClip* resource,
                                    const Vec4& target, bool towardTarget) {
    const auto* aimed =
        towardTarget ? static_cast<const EngineObject*>(character->GetCurrentTarget()) : nullptr;
    // True only for an aimed target whose stateWord is 0; a throw at a point always passes false.
    const bool still = aimed != nullptr && aimed->stateWord == 0;
    // Preset to the character's position, which is what the caller gets if the sampler writes no
    // launch point.
    Vec4 launch = character->transform.position;
    NamedPointSampler::SampleLaunchPoint(character, resource, character->transform.position, target, &launch,
                                         nullptr, nullptr, &character->spawnStamp2, still, nullptr,
                                         GlobalModeFlag);
    return launch;
}

// Horizontal distance over horizontal speed: 10 units at a speed of 5 take 2 seconds. The vertical
// part is left out because gravity changes it along the way.
float CharacterVariantD::FlightTime(const Vec4& launch, const Vec4& target, const Vec4& velocity) {
    const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // A throw with almost no horizontal speed would divide by nearly zero, so it gets the default
    // flight time instead.
    if (horizontal <= kEpsilon) return kDefaultFlightTime;
    const float dx = launch.x - target.x;
    const float dz = launch.z - target.z;
    return std::sqrt(dx * dx + dz * dz) / horizontal;
}

// Casts the arc of the coming throw as a chain of short rays. Pending targets are promoted and the
// active one advanced before it is read, so the arc goes to the newest point. The early returns
// leave the ray batch as it was; CollectTrajectoryResult reads it afterwards.
void CharacterVariantD::UpdateThrowTrajectory(CharacterVariantD* character) {
    TargetSpecPair* specs = GetTargetSpecs(character);
    if (specs == nullptr) return;
    TargetSpecPair::PromotePending(specs);
    AdvanceActiveTargetSpec(character);
    TargetSpec spec;
    Task51FAParams::Init(&spec);
    TargetSpecPair::Empty(&spec);
    if (!TargetSpecPair::GetActive(specs, &spec)) return;
    const Vec4 target = spec.point;
    // kNoPosition marks a spec without a point, and it is compared exactly because it is assigned
    // and not computed.
    if (target.x == kNoPosition.x && target.y == kNoPosition.y && target.z == kNoPosition.z) return;
    bool towardTarget = false;
    const AnimClip* resource = LaunchResource(character, &towardTarget);
    // Without the throw's clip there is no launch point to cast from.
    if (resource == nullptr) return;
    RayFilter filter;
    RayFilter::Init(&filter, kArcKindWord, kArcFilterSetting, nullptr);
    // The launch point depends on the clip and on whether a target is aimed at, so both are
    // settled first.
    const Vec4 launch = LaunchPoint(character, resource, target, towardTarget);
    RayQueryBatch* rays = &character->trajectoryRays;
    RayQueryBatch::Init(rays, kArcRays, 1, kArcRaySetting, 6, 0, 0);
    const Vec4 velocity = Trajectory::Solve(launch, target, spec.pointParam).velocity;
    const float flight = FlightTime(launch, target, velocity);
    Vec4 previous = launch;
    for (int32_t i = 0; i < kArcRays; ++i) {
        // i + 1 makes the first ray end one step along and the last one at the full flight time;
        // with a flight of 2 seconds the last end lies at t = 2.
        const float t = static_cast<float>(i + 1) * kArcStep * flight;
        const Vec4 at = launch + velocity * t + kArcGravity * (t * t);
        rays->rays[i] = RayQueryRay{Vec4{previous.x, previous.y, previous.z, kRayLane}, at};
        // The next ray starts where this one ended, so the chain has no gaps an obstacle could
        // slip through.
        previous = at;
    }
    RayQueryBatch::SetFilter(rays, &filter);
    RayQueryBatch::Run(rays, kArcRays);
    // The filter lives on this frame's stack only; the results stay.
    RayQueryBatch::SetFilter(rays, nullptr);
    // Released only after the batch has let go of its pointer to it.
    RayFilter::Release(&filter);
    Count(g_counts.arcChecks);
}

// Reads the rays cast by UpdateThrowTrajectory once. With no valid batch the arc counts as not
// clear, so the absence of a check never reads as a free path.
void CharacterVariantD::CollectTrajectoryResult(CharacterVariantD* character) {
    RayQueryBatch* rays = &character->trajectoryRays;
    if (rays->valid == 0) {
        character->trajectoryClear = 0;
        return;
    }
    // Hit counts may be read only when the batch has finished.
    RayQueryBatch::Wait(rays);
    bool clear = true;
    for (int32_t i = 0; i < kArcRays; ++i) {
        // The loop covers kArcRays, but entries from resultCount on hold no result; they are
        // skipped and don't count as hits. One hit is enough to block the arc.
        if (i < rays->resultCount && rays->hitCounts[i] > 0) {
            clear = false;
            break;
        }
    }
    // The verdict is held in a local by now, so the batch can be released before it is stored.
    RayQueryBatch::Release(rays);
    character->trajectoryClear = clear ? 1 : 0;
    if (clear) Count(g_counts.arcsClear);
}

// ---- launching ----

uint64_t CharacterVariantD::ProjectileKey(uint64_t projectileKind) {
    for (const auto& entry : kProjectileKinds)
        if (entry[0] == projectileKind) return entry[1];
    return 0;
}

// The origin is the linked object's whole transform while that object lives. Without it the
// character's transform is used, moved to the launch bone if the bone is found; only the position
// comes from the bone.
Transform CharacterVariantD::LaunchOrigin(CharacterVariantD* character) {
    if (const WorldEntity* linked = character->linkedObject.Resolve()) return linked->transform;
    Transform origin = character->transform;
    const Skeleton* skeleton = character->GetAnimationDriver()->skeleton;
    Transform bone;
    if (Skeleton::GetBoneTransform(skeleton, Skeleton::FindBone(skeleton, kLaunchBone), &bone))
        origin.position = bone.position;
    origin.position.w = 1.0f;
    return origin;
}

// Builds the projectile from the task's spec, launches it and drops the linked object. The result
// tells whether a projectile was made; the link is dropped in either case.
bool CharacterVariantD::LaunchThrownObject(CharacterVariantD* character, const Task51FAParams& spec) {
    ProjectileSpawn spawn;
    spawn.type = kProjectileType;
    spawn.thrower = character->GetHandle();
    // Must be read before DropLinked clears the handle, or the throw would start from the bone
    // instead of the object in hand.
    spawn.origin = LaunchOrigin(character);
    spawn.velocity = Trajectory::Solve(spawn.origin.position, spec.point, spec.pointParam).velocity;
    // Limits only the upward speed: 25 becomes 20, while -30 stays -30. The horizontal speed is
    // kept, so a capped throw no longer follows the solved arc.
    spawn.velocity.y = std::min(spawn.velocity.y, kVerticalCap);
    spawn.effectKey = ProjectileKey(spec.itemKey);
    spawn.kind = spec.itemKey;
    // A spec aimed at an entity may ask for the object to stay with the target's named point,
    // unless that target's state holds it free.
    const WorldEntity* target = spec.linkedEntity.Resolve();
    const CharacterSnapshot* snapshot = target != nullptr ? GetAttachedSnapshot(target) : nullptr;
    // All four must hold for the object to stay with its target: the low byte of pointFrozen is 0,
    // endFlag is set, the target has a snapshot, and that snapshot lacks the free bit. Otherwise
    // bindTarget isn't set here.
    if ((spec.pointFrozen & 0xff) == 0 && spec.endFlag != 0 && snapshot != nullptr &&
        (snapshot->flags & kSnapshotFreeBit) == 0) {
        spawn.bindTarget = spec.linkedEntity;
        spawn.bindPoint = kBindPoint;
    }
    spawn.data = spec.itemValue;
    spawn.flag = spec.alreadySpawned;
    spawn.switches[0] = true;
    spawn.switches[1] = true;
    WorldEntity* object = Projectile::LaunchOfType(spawn);
    if (object != nullptr) {
        Projectile::SetVelocity(object->GetHandle(), spawn.velocity);
        Count(g_counts.launches);
    }
    DropLinked(character);
    return object != nullptr;
}

// ---- incoming objects ----

CharacterVariantD::IncomingChoice CharacterVariantD::ChooseIncoming(const CharacterVariantD* character,
                                                                    const MovingObjectEntry* entries,
                                                                    int32_t count) {
    IncomingChoice choice;
    float best = kIncomingMaximum;
    const Vec4 feet = character->transform.position;
    const Vec4 head = feet + kReachOffset;
    for (int32_t i = 0; i < count; ++i) {
        const MovingObjectEntry& entry = entries[i];
        if (entry.object.Resolve() == nullptr) continue;
        const float t = kIncomingLookAhead;
        const Vec4 v = entry.velocity;
        // One second of flight: start plus velocity plus the halved gravity. The fourth lane is
        // set to 0 so that the position's own lane is unchanged.
        const Vec4 predicted = entry.position + Vec4{v.x * t, v.y * t + kIncomingPull * t * t, v.z * t, 0.0f};
        // Height of the object above the feet, negative when it is below them.
        const float dy = entry.position.y - feet.y;
        Vec4 onReach{};
        Vec4 onFlight{};
        const float d =
            ClosestPointsBetweenSegments(feet, head, entry.position, predicted, &onReach, &onFlight);
        // Low or distant objects are held to the fixed speed limit, the others to kClassTuning. An
        // object 0.2 above the feet, or one passing 7 away, must move at 2 or faster.
        const float r =
            dy < kIncomingHeightLimit || d > kIncomingDistanceLimit ? kIncomingSpeedLimit : kClassTuning;
        // Speeds are compared squared, which saves the root; objects more than 1 below the feet
        // are dropped whatever their speed.
        if (Dot3(v, v) < r * r || dy < kIncomingFloor) continue;
        // The smaller parameter is near 0 when the closest point is the feet or the object's
        // present place. An object flying away is nearest where it is now, gets 0 and is dropped,
        // as is one whose flight has no length.
        const float smaller = std::min(SegmentParameter(onReach, feet, head),
                                       SegmentParameter(onFlight, entry.position, predicted));
        // On equal distances the earlier entry stays, because only a strictly smaller one replaces
        // it.
        if (smaller < kIncomingMinimumParameter || d >= best) continue;
        best = d;
        choice = IncomingChoice{i, d};
    }
    return choice;
}

// Raises a look request for the closest incoming object. A miss distance of 3 or more is ignored;
// 2 gives a far request of priority 2, and 0.5 a near one of priority 4.
void CharacterVariantD::ScanIncomingObjects(CharacterVariantD* character) {
    Count(g_counts.incomingScans);
    MovingObjectEntry entries[kIncomingCapacity];
    const int32_t count =
        MovingObjects::Query(character->transform.position, kIncomingRadius, entries, kIncomingCapacity);
    const IncomingChoice choice = ChooseIncoming(character, entries, count);
    // The index is tested first because the entry is read through it below.
    if (choice.index < 0 || choice.distance >= kIncomingReactDistance) return;
    const bool near = choice.distance < kIncomingNearDistance;
    const WorldEntity* object = entries[choice.index].object.Resolve();
    const GameTime duration = kIncomingRequestTime;
    const int32_t priority = near ? kNearPriority : kFarPriority;
    // The request takes the object only when nothing more pressing holds it.
    if (priority < character->targetRequest.priority && NowOf(character) < character->targetRequest.expiry)
        return;
    TargetRequest::SetEntity(&character->targetRequest, character, object, &duration, priority,
                             near ? &kNearRequest : &kFarRequest, 1);
    Count(g_counts.incomingRequests);
}

// ---- world entry ----

CharacterVariantD::SpawnPointChoice CharacterVariantD::SpawnPointFilterOf(uint64_t kind) {
    for (const SpawnPointKinds& entry : kSpawnPointKinds)
        if (entry.kind == kind) return SpawnPointChoice{entry.flags, entry.side};
    return SpawnPointChoice{0, 0};
}

// True means the point is rejected. Beyond the shared pre-filter it refuses points without a
// position and those outside the sphere whose radius travels in centre.w.
bool CharacterVariantD::SpawnPointFilter(const InteractionPointQuery& query, uint16_t pointId) {
    if (InteractionPointTable::PreFilterRejects(query, pointId)) return true;
    Vec4 at{};
    InteractionRecord record = InteractionRecord::FromPoint(pointId, 0.0f);
    if (!InteractionRecord::GetPoint(&record, &at)) return true;
    const Vec4 d = at - query.centre;
    return Dot3(d, d) > query.centre.w * query.centre.w;
}

// Picks the nearest point, but puts any point whose owner is in a fitting state before all that
// are not. Returns an index into answers, or -1 when they are all empty.
int32_t CharacterVariantD::ChooseSpawnPoint(const CharacterVariantD* character,
                                            const InteractionPointAnswer* answers, int32_t count,
                                            int32_t side) {
    int32_t chosen = -1;
    bool bestMatch = false;
    float bestDistance = kSpawnPointMaximum;
    for (int32_t i = 0; i < count; ++i) {
        const InteractionPointAnswer& answer = answers[i];
        if (answer.pointId == InteractionPointAnswer::kEmpty) continue;
        const Vec4 d = answer.position - character->transform.position;
        const float d2 = Dot3(d, d);
        // An owner on its way out of the world holds its point for no one.
        WorldEntity* entity = World::FindEntityById(answer.objectId);
        const Character* owner = Entity::IsRemovalPending(entity) ? nullptr : Character::Cast(entity);
        bool match = false;
        if (answer.setApart == 0 && side != 0 && owner != nullptr) {
            const int32_t state = owner->stateWord;
            // State 4 fits either side, states 0 and 2 fit side 1, and states 1 and 3 fit side 2.
            match = state == 4 || ((state == 0 || state == 2) && side == 1) ||
                    ((state == 1 || state == 3) && side == 2);
        }
        // A first match at squared distance 9 replaces a plain point at 1; after that a plain
        // point at 0.5 is refused, and only a nearer match can win.
        if ((match == bestMatch && d2 < bestDistance) || (match && !bestMatch)) {
            chosen = i;
            bestMatch = match;
            bestDistance = d2;
        }
    }
    return chosen;
}

// After variant C's entry this applies to the player team only: physics on, carried items set to
// collide as the thrower's, stored target profile copied, spawn point taken.
PhaseResult* CharacterVariantD::OnEnterWorld(PhaseResult* out, const void* placement, const void* unused) {
    CharacterVariantC::OnEnterWorld(out, placement, unused);
    if (out->code >= 1 || (worldFlags & kPlayerTeamFlag) == 0) return out;
    SetPhysicsActive(true);
    physicsProxy.filterFlags |= kProxyThrowerFlag;
    // What the thrower carries collides as its own from now on.
    for (int32_t i = 0; inventory != nullptr && i < Inventory::GetItemCount(inventory); ++i) {
        ItemEntity* item = Item::GetEntity(Inventory::GetItem(inventory, i));
        if (item == nullptr) continue;
        // Each carried item gets the thrower's filter flag and its id as owner, so the item's
        // proxy carries the same marks as the character's.
        item->physicsActive = 1;
        item->physicsProxy.filterFlags |= kProxyThrowerFlag;
        item->physicsProxy.ownerId = static_cast<uint32_t>(id);
    }
    if (eventTracker != nullptr)
        if (const StoredTargetProfile* profile = StoredTargetProfiles::Find(scriptId)) {
            // The size comes from the destination, so the copy can't run past the tracker's block.
            std::memcpy(eventTracker->profileBlock, profile->bytes, sizeof(eventTracker->profileBlock));
            eventTracker->profileCopied = 1;
            Count(g_counts.profilesCopied);
        }
    if ((stepFlags & kKeepsPlaceStepFlag) == 0) TakeSpawnPoint(this);
    // Whatever placement waited for the next character to enter is spent.
    PlacementFlag::Set(0);
    return out;
}

// Looks for an interaction point around the character and takes it. Depending on the point's flags
// the character is placed on it at once, or a request is made for it to approach the point's
// owner.
void CharacterVariantD::TakeSpawnPoint(CharacterVariantD* character) {
    const Vec4& at = character->transform.position;
    const SpawnPointChoice choice = SpawnPointFilterOf(character->spawnPointKind);
    InteractionPointQuery query;
    query.min = at - kSpawnPointExtent;
    query.max = at + kSpawnPointExtent;
    query.centre = at;
    // Half the diagonal of the search box: the root of 16 + 4 + 16 is 6, so the sphere in
    // SpawnPointFilter just reaches the corners.
    query.centre.w = std::sqrt(Dot3(kSpawnPointExtent, kSpawnPointExtent));
    query.flags = choice.flags;
    query.filter = &SpawnPointFilter;
    InteractionPointAnswer answers[kSpawnPointCapacity];
    const int32_t count = InteractionPointTable::Query(query, answers, kSpawnPointCapacity);
    const int32_t chosen = ChooseSpawnPoint(character, answers, count, choice.side);
    if (chosen < 0) return;
    const InteractionRecord record = InteractionRecord::FromPoint(answers[chosen].pointId, kClassTuning);
    if (!InteractionRecord::IsValid(&record)) return;
    // The record is set before the snap test, so the character holds the point in both cases.
    Character::SetInteractionRecord(character, record, false);
    Count(g_counts.spawnPoints);
    if ((InteractionRecord::GetFlags(&record) & kSnapToPointFlag) == 0) {
        // Not snapped: the character walks up to the point's owner from its side.
        ApproachRequests::Request(character, World::FindEntityById(answers[chosen].objectId), choice.side);
        Count(g_counts.approaches);
        return;
    }
    Transform place{};
    // Only the position is taken from the point; the rest of the transform is the default one.
    place.position = answers[chosen].position + kSpawnPointOffset;
    place.position.w = 1.0f;
    character->PlaceAtTransform(place, 1.0f, 1, 1);
}

// ---- small answers ----

bool CharacterVariantD::IsFlaggedInKeyedValues(const CharacterVariantD* character) {
    TypedValue value;
    const uint64_t key = kFlaggedKey;
    return LockedKeyVector::TryGetValue(character->GetKeyedStore(), &key, &value) && value.GetInt() == 1;
}

bool CharacterVariantD::RelocateToInteractionPoint(float x, Transform* out) {
    InteractionRecord record;
    InteractionRecord::Init(&record);
    const bool found =
        Character::FindFreeInteractionPoint(this, kNearbyPointKind, &record, false, nullptr, false);
    if (!found || !InteractionRecord::IsValid(&record) || x <= kNearbyPointThreshold)
        return x > kNearbyPointFallbackThreshold && Character::RelocateToInteractionPoint(x, out);
    Transform at{};
    InteractionRecord::GetPoint(&record, &at.position);
    at.position = at.position + kSpawnPointOffset;
    at.position.w = 1.0f;
    PlaceAtTransform(at, 1.0f, 1, 1);
    *out = transform;
    return true;
}

// The mark spawns with all bits set and takes the session on its message, so this is true from
// that message until the session changes.
bool CharacterVariantD::IsSessionMarkCurrent(const CharacterVariantD* character) {
    return character->sessionMark == ClockOf(character)->session;
}

// ---- per frame ----

void CharacterVariantD::UpdateProbeAStamp(CharacterVariantD* character) {
    PointProbe::Submit(&character->probeA, PointParameter(character, kProbePointA), kProbeReach, kProbeMask);
    Count(g_counts.probeSubmits);
    if (PointProbe::IsCurrentPositive(&character->probeA)) character->probeAStamp = NowOf(character);
}

// Probes a spot ahead of the character, as far off as points A and B are apart. With the points 2
// apart, the character at the origin, facing z and upright, the spot is (0, 0.5, 2).
void CharacterVariantD::UpdateProbeB(CharacterVariantD* character) {
    const Vec4 p = PointParameter(character, kProbePointA);
    const Vec4 q = PointParameter(character, kProbePointB);
    Vec4 forward = Transform::Rotate(&character->transform, kDefaultForward);
    forward.y = 0.0f;
    // A character facing straight up or down has nothing left after the flattening; Normalised
    // then supplies world forward.
    forward = Normalised(forward);
    const Vec4 up = character->upVector;
    // Takes out the part along the character's up vector, so the spot lies along the surface it
    // stands on. With a vertical up vector this changes nothing.
    forward = Normalised(forward - up * Dot3(forward, up));
    const float ahead = Length3(q - p) * kProbeAheadFactor;
    Vec4 point = forward * ahead + character->transform.position + up * kProbeAheadHeight;
    point.w = 1.0f;
    PointProbe::Submit(&character->probeB, point, kProbeReach, kProbeMask);
    Count(g_counts.probeSubmits);
    character->probeBResult = PointProbe::IsCurrentPositive(&character->probeB) ? 1 : 0;
}

// Settles the carrier and the query flag before variant C's update, so that update sees this
// frame's values; glance, probes and emitter parameters follow it.
void CharacterVariantD::Update() {
    ReleaseCarrierIfSeated(this);
    PreUpdateStep();
    const float a = TuningValues::Get(kFirstTuningName, 0.0f);
    const float b = TuningValues::Get(kSecondTuningName, 0.0f);
    // The bit needs GlobalModeFlag at 0, and then either the first tuning value or an open gate
    // with the second. It is cleared otherwise, so it never lingers from an earlier frame.
    if (GlobalModeFlag == 0 && (a > 0.0f || (ActionGate() && b > 0.0f)))
        queryFlags |= kQueryBit4;
    else
        queryFlags &= static_cast<uint8_t>(~kQueryBit4);
    CharacterVariantC::Update();
    UpdateGlanceParameters(this);
    KindNotices::Note(kindId);
    UpdateProbeAStamp(this);
    UpdateProbeB(this);
    const float scalar = scalarSource != nullptr ? scalarSource->GetValue() : 0.0f;
    const int32_t session = SessionKind::Get();
    const bool raised = std::find(std::begin(kRaisedSessionKinds), std::end(kRaisedSessionKinds), session) !=
                        std::end(kRaisedSessionKinds);
    // The cast gives null for an empty slot or another component type, and the flag word then
    // counts as 0.
    const auto* slot2 = dynamic_cast<const CharacterComponent2*>(ComponentTable::Get(componentTable, 2));
    const uint32_t word = slot2 != nullptr ? CharacterComponent2::GetFlagWord(slot2) : 0;
    EmitterService::SetParameter(emitterHandle, kEmitterSessionParameter, raised ? kClassTuning : 0.0f);
    EmitterService::SetParameter(emitterHandle, kEmitterScalarParameter, scalar);
    EmitterService::SetParameter(emitterHandle, kEmitterFlagParameter,
                                 (word & kEmitterFlagBit) != 0 ? 1.0f : 0.0f);
}

// ---- the glance ----

bool CharacterVariantD::FindNearestOfKind(const CharacterVariantD* character, uint64_t kindHash, float* best,
                                          Vec4* direction) {
    EntityHandle found[kGlanceCapacity];
    const Vec4 at = character->transform.position;
    const int32_t count =
        SpatialIndex::QueryNearby(SpatialIndex::Get(), {at, kGlanceRadius}, found, kGlanceCapacity);
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        const WorldEntity* entity = found[i].Resolve();
        if (entity == nullptr || entity == character || entity->nameHash != kindHash) continue;
        // Measured to the nearest point of the entity, not its centre, so a large object counts
        // from its near side.
        const Vec4 offset = Entity::GetNearestPoint(entity, at) - at;
        const float d2 = Dot3(offset, offset);
        if (d2 >= *best) continue;
        *best = d2;
        *direction = Normalised(offset);
        any = true;
    }
    return any;
}

// Turns the character's glance to a nearby object of two kinds, but only while it has no current
// target and no secondary knowledge record. The parameters are driven in each call, back to 0 when
// there is nothing to look at.
void CharacterVariantD::UpdateGlanceParameters(CharacterVariantD* character) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    AnimParameter* side = AnimationComponent::FindParameter(animation, kGlanceSideParameter);
    AnimParameter* glance = AnimationComponent::FindParameter(animation, kGlanceParameter);
    bool looks = false;
    Vec4 direction{};
    if (character->GetCurrentTarget() == nullptr &&
        Character::GetSecondaryKnowledgeRecord(character) == nullptr) {
        float best = kGlanceMaximum;
        const bool first = FindNearestOfKind(character, kGlanceKinds[0], &best, &direction);
        // The search goes on from the first kind's distance, so an object of the second kind wins
        // only if it is nearer.
        const bool second = FindNearestOfKind(character, kGlanceKinds[1], &best, &direction);
        if (first || second)
            looks = Dot3(Transform::Rotate(&character->transform, kGlanceForward), direction) > kGlanceAhead;
    }
    float target = 0.0f;
    if (looks) {
        // The side is chosen only while the glance is still below 0.5. Later an object crossing
        // the middle doesn't flip it, which would make the head jump from side to side.
        if (glance == nullptr || glance->value < kGlanceSideThreshold) {
            const bool right = Dot3(Transform::Rotate(&character->transform, kGlanceSide), direction) >= 0.0f;
            AnimParameter::SetState(side, right ? kSideRightState : kSideLeftState);
            AnimParameter::SetState(glance, right ? kGlanceRightState : kGlanceLeftState);
        }
        target = kClassTuning;
        Count(g_counts.glances);
    }
    if (side != nullptr) AnimParameter::SetFloat(side, target, kClassTuning, 1);
    if (glance != nullptr) AnimParameter::SetFloat(glance, target, kClassTuning, 1);
}

// ---- the throw task's events ----

namespace {

// The throw task the character runs now: the running task or the sub-task it runs, innermost
// last; null when none of them throws.
Task51FA* CurrentThrowTask(const CharacterVariantD* c) {
    if (c->taskController == nullptr) return nullptr;
    for (TaskNode* node = TaskControllerBase::GetCurrentState(c->taskController); node != nullptr;
         node = node->subTask)
        if (TaskNode::IsOfType(node, Task51FA::StaticType())) return static_cast<Task51FA*>(node);
    // Reached when neither the running task nor its chain of sub-tasks is a throw; the events
    // below then do nothing.
    return nullptr;
}

}  // namespace

void CharacterVariantD::OnThrowGrabEvent() {
    Task51FA* task = CurrentThrowTask(this);
    // A repeated grab event finds the object already spawned and is ignored, so one throw has one
    // object.
    if (task == nullptr || Task51FA::IsSpawned(task)) return;
    Task51FA::EnsureSpawned(task);
    Count(g_counts.grabs);
}

void CharacterVariantD::OnThrowReleaseEvent() {
    Task51FA* task = CurrentThrowTask(this);
    // Ignores a second release event, which would otherwise launch the same throw twice.
    if (task == nullptr || Task51FA::IsReleased(task)) return;
    // Launches before the task is marked released, while its params still describe the throw. The
    // result is not used: a failed launch also ends in a release and is counted as one.
    LaunchThrownObject(this, task->params);
    Task51FA::Release(task);
    Count(g_counts.releases);
}

bool CharacterVariantD::ThrowAtCurrentTarget(int32_t /*a*/, const Vec4& point, int32_t /*b*/) {
    bool towardTarget = false;
    const AnimClip* resource = LaunchResource(this, &towardTarget);
    // Without a clip there is nothing to sample, and false tells the caller so.
    if (resource == nullptr) return false;
    LaunchPoint(this, resource, point, towardTarget);
    return true;
}

// ---- the run's summary ----

namespace {

// The counters are loaded one by one, so a summary made while characters still run may mix
// slightly different moments.
uint64_t Read(const std::atomic<uint64_t>& count) {
    return count.load(std::memory_order_relaxed);
}

// "variant-D characters: 1 spawned (0 without event memory), 1 emitters started; 1200 probe
// submits, 0 arc checks (0 clear), 0 launches; 600 incoming scans raised 0 requests; 0
// carrier releases, 0 detaches; 0 spawn points taken (0 approaches, 0 stored profiles); 0
// glances, 0 grabs, 0 releases"
std::string DescribeVariantD() {
    const CharacterVariantD::Counts& c = g_counts;
    return std::to_string(Read(c.spawned)) + " spawned (" + std::to_string(Read(c.trackersRefused)) +
           " without event memory), " + std::to_string(Read(c.emittersStarted)) + " emitters started; " +
           std::to_string(Read(c.probeSubmits)) + " probe submits, " + std::to_string(Read(c.arcChecks)) +
           " arc checks (" + std::to_string(Read(c.arcsClear)) + " clear), " +
           std::to_string(Read(c.launches)) + " launches; " + std::to_string(Read(c.incomingScans)) +
           " incoming scans raised " + std::to_string(Read(c.incomingRequests)) + " requests; " +
           std::to_string(Read(c.carrierReleases)) + " carrier releases, " +
           std::to_string(Read(c.detaches)) + " detaches; " + std::to_string(Read(c.spawnPoints)) +
           " spawn points taken (" + std::to_string(Read(c.approaches)) + " approaches, " +
           std::to_string(Read(c.profilesCopied)) + " stored profiles); " + std::to_string(Read(c.glances)) +
           " glances, " + std::to_string(Read(c.grabs)) + " grabs, " + std::to_string(Read(c.releases)) +
           " releases";
}

// Built during static initialisation, which ties the function to the run summary without a call
// from the character's code.
const RunSummary::Registration kVariantDSummary{"variant-D characters", &DescribeVariantD};

}  // namespace
