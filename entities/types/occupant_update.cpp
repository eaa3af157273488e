/*
 * Advances a seated occupant by one frame and holds the reactions, gestures and keyed events that
 * go with it. Update first works on the entry alignment, then drops its seat state if the target
 * is lost, and otherwise takes a full path for carriers or a shorter one for anchors. Both paths
 * measure the seat load before the lean and the balance transitions use it. Results go to the
 * policy's OccupantState, to the animation slots and to the global message queue. Transitions,
 * ground probes and directional reactions span several frames, so their progress is kept in
 * component fields between calls.
 */
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/actors/carrier_seating.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/data/named_definitions.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/motion/entity_attachment.h"
#include "engine/platform/session.h"
#include "engine/spatial/segment_probe.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/occupant_component.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

// At zero, ComputeLeanWeights treats both inputs as 0 and writes the neutral weights instead of
// skipping the write.
uint8_t g_occupantLeanEnabled = 1;
// At zero, GetAlignAvailability reports 0 and UpdateAlignment begins no new transition, though one
// already pending is still committed.
uint8_t g_occupantTransitionsEnabled = 1;

namespace {

// The counters are plain tallies that order no other data, so relaxed increments are enough.
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_seatLoadsMeasured{0};
std::atomic<uint64_t> g_entered{0};
std::atomic<uint64_t> g_joined{0};
std::atomic<uint64_t> g_carrierUpdates{0};
std::atomic<uint64_t> g_anchorUpdates{0};
std::atomic<uint64_t> g_keyedEvents{0};
std::atomic<uint64_t> g_entriesBegun{0};
std::atomic<uint64_t> g_groundProbes{0};
std::atomic<uint64_t> g_aligned{0};

constexpr uint64_t kLeanParameter = 0xe1e12a8e8409c0ba;
constexpr uint64_t kLeanEvent = 0x32b40d6718b798da;
// A running lean sends its phase under this key each frame; the key below marks the event that
// ends it.
constexpr uint64_t kLeanPhaseKey = 0xff4d966bc22ed3b8;
constexpr uint64_t kLeanStopKey = 0xf531f89544a910a2;
constexpr uint64_t kReactionRequest = 0xb75aa3662201646a;
constexpr uint64_t kAnimSetState = 0x69ed6598f0d4b59d;
constexpr uint64_t kCarrierIdleState = 0x4b69ac027f5e9bcf;
constexpr uint64_t kAnchorIdleState = 0xa330d3327d9b48e3;
constexpr uint64_t kPlayerOwnerType = 0x333dc56ddffd8ea0;
constexpr uint64_t kTransitionKindTwo = 0x541119134fd259;
constexpr uint64_t kTransitionKindOne = 0x7d6ce172e098998c;

// The lean's unit value U, its negative side N, the far remap M and its rest L.
constexpr float kLeanUnit = 1.0f;
constexpr float kLeanNegative = -1.0f;
constexpr float kLeanFar = 2.0f;
constexpr float kLeanRest = 0.5f;
// An interaction holding either key takes the 2D lean to rest at this rate.
constexpr uint64_t kLeanRestKeyA = 0xa16033777c7f574f;
constexpr uint64_t kLeanRestKeyB = 0x2738401fe1ed1213;
constexpr float kLeanRestRate = 6.0f;
// The nodes the lean starts on an empty side source (mode 2, other modes), blending in.
constexpr uint64_t kLeanNodeSide = 0xee165f2ecef4b095;
constexpr uint64_t kLeanNodeMain = 0x71382eaad1bef4b8;
constexpr float kLeanNodeBlendIn = 0.25f;
// The definitions that name a balance transition and its follow-up, by availability.
constexpr uint64_t kFirstDefinitionTwo = 0x1ecff8ab8ae2a3d8;
constexpr uint64_t kFirstDefinitionOne = 0xcd06d453555945bf;
constexpr uint64_t kSecondDefinitionTwo = 0x679b571df971cee3;
constexpr uint64_t kSecondDefinitionOne = 0xfce8fd5b81964d4e;
// The networked-game kind whose directional reactions play their follow-up.
constexpr int32_t kNetworkedReplayKind = 3;
constexpr float kLeanExponentLow = 0.5f;
constexpr float kLeanExponentHigh = 3.0f;
constexpr float kLeanPhaseSpan = 1.0f;
constexpr float kLeanFadeRate = 0.25f;
constexpr float kPoseSpringRate = 6.0f;
// The carrier's motion value above which the fast flag is wanted.
constexpr float kFastMotionValue = 4.0f;
constexpr float kAnchorLoadFactor = 1.0f;
// Where on the owner the seat load is measured, in the owner's frame.
const Vec4 kSeatLoadOffset{0.0f, 0.9f, 0.0f, 0.0f};
// The ground probe's start above the entry's reference point, and its reach.
const Vec4 kProbeLift{0.0f, 1.0f, 0.0f, 0.0f};
// Starting 1 unit above the reference point and reaching 3 down, the probe ends 2 units below it.
const Vec4 kProbeReach{0.0f, -3.0f, 0.0f, 0.0f};
// This one span does two jobs: it is the shortest gap between directional reactions, and the wait
// before a pending one is resolved in Update.
constexpr GameTime kReactionHold = SecondsToWorldTime(2);

// Entities with their own clock step by it, and the rest use the global entity clock.
float StepSeconds(const WorldEntity* entity) {
    const EntityClock* clock =
        entity != nullptr && entity->clock != nullptr ? entity->clock : GetEntityClock();
    return static_cast<float>(TimeToSeconds(clock->elapsed));
}

int64_t FrameNumber() {
    return static_cast<int64_t>(GetEntityClock()->frame);
}

AnimGraph* GraphOf(const WorldEntity* owner) {
    return AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner));
}

std::string DescribeOccupants() {
    const OccupantCounts c = GetOccupantCounts();
    return std::to_string(c.updates) + " updates, " + std::to_string(c.seatLoadsMeasured) +
           " seat loads measured, " + std::to_string(c.entered) + " entered, " + std::to_string(c.joined) +
           " joined, " + std::to_string(c.carrierUpdates) + " on carriers, " +
           std::to_string(c.anchorUpdates) + " on anchors, " + std::to_string(c.keyedEvents) +
           " keyed events, " + std::to_string(c.entriesBegun) + " entries begun, " +
           std::to_string(c.groundProbes) + " ground probes, " + std::to_string(c.aligned) + " aligned";
}

// Constructed during static initialization, so no explicit call is needed to hand over the
// describing function.
const RunSummary::Registration kOccupantSummary{"occupants", &DescribeOccupants};

}  // namespace

OccupantCounts GetOccupantCounts() {
    // Each counter is loaded on its own, so counts taken while another thread is updating may not
    // belong to one instant.
    return {g_updates.load(),     g_seatLoadsMeasured.load(), g_entered.load(),
            g_joined.load(),      g_carrierUpdates.load(),    g_anchorUpdates.load(),
            g_keyedEvents.load(), g_entriesBegun.load(),      g_groundProbes.load(),
            g_aligned.load()};
}

void CountOccupantGroundProbe() {
    g_groundProbes.fetch_add(1, std::memory_order_relaxed);
}

void CountOccupantEntry() {
    g_entriesBegun.fetch_add(1, std::memory_order_relaxed);
}

void ResetOccupantCounts() {
    g_updates = 0;
    g_seatLoadsMeasured = 0;
    g_entered = 0;
    g_joined = 0;
    g_carrierUpdates = 0;
    g_anchorUpdates = 0;
    g_keyedEvents = 0;
    g_entriesBegun = 0;
    g_groundProbes = 0;
    g_aligned = 0;
}

void OccupantComponent::Update() {
    g_updates.fetch_add(1, std::memory_order_relaxed);
    // This comes before the target checks because its engine-state switch does not depend on a
    // target.
    UpdateEntryAlignment();
    WorldEntity* live = target.Resolve();
    if (live == nullptr || live->IsInactive()) {
        // Without a usable target the load, the slot's requests and the request flag are dropped,
        // so nothing from the old seat carries over.
        seatLoad = Vec4{};
        if (AnimRequestSlot::HasRequests(&animSlotA)) AnimRequestSlot::Clear(&animSlotA);
        requestActive = 0;
        return;
    }
    if (EngineStateRecord* record = Entity::GetEngineStateRecord(owner)) record->occupantActive = 1;
    ForwardAnimPhase();
    OccupantState* state = GetPolicyState();
    SeatedEntity* seated = SeatedEntity::Cast(live);
    // The carrier path needs a tagged target, a seated view of it and a policy state. The steps
    // below write through state without testing it again.
    if (HandleToTaggedEntity(target) != nullptr && seated != nullptr && state != nullptr) {
        g_carrierUpdates.fetch_add(1, std::memory_order_relaxed);
        // Applied again on each carrier update, so the animation parameters keep matching the
        // stored override, including one replaced under the same name.
        ApplyPoseOverride();
        if (requestActive != 0) PlaySeatPose(false);
        state->mode = GetMode();
        // Measured before the alignment and lean steps, which ask for the load through
        // GetSeatLoad.
        seatLoad = ComputeSeatLoad(live);
        UpdateAnimSet();
        AnimationComponent* animation = Entity::GetAnimationComponent(owner);
        AnimRequestSlot::Bind(&animSlotA, animation);
        AnimRequestSlot::Bind(&animSlotC, animation);
        AnimRequestSlot::Bind(&alignSlot, animation);
        if (AnimRequestSlot::HasActive(&animSlotA)) {
            // The seat moves with the carrier, so an active request needs a fresh reference
            // transform each frame.
            Transform seat;
            AnimRequestSlot::SetReference(&animSlotA, *GetSeatTransform(&seat, live));
        }
        const GameTime now = NowOf(owner);
        const bool wanted =
            suppressUntil < now && seated->motionFlag != 0 && seated->motionValue > kFastMotionValue;
        // The flag changes in either direction only after more than kFastToggleGap since its last
        // change. A motion value that swings around 4, say 4.1 then 3.9, therefore cannot flip it
        // on every frame.
        if (wanted != (state->fast != 0) && now - fastToggleTime > kFastToggleGap) {
            state->fast = wanted ? 1 : 0;
            fastToggleTime = now;
        }
        UpdateLean(false);
        Requery(kQueryFirstFilterWord, GetSeatCapability(3) != 0 ? 0 : kQueryFirstFilter);
        const EntityHandle self = EntityHandle::FromEntity(owner);
        // The announced flag keeps this message from being sent again on later frames. The target
        // is remembered at the same time, as the handle that one of the sub-queries reports.
        if (GetMode() == 1 && GetSeatCapability(4) != 0 && announced == 0) {
            QueueNamedMessage(self, GetGlobalMessageQueue(), kEnteredMessage, target,
                              TypedValue::MakeKey(owner->scriptId), TypedValue::MakeBool(false),
                              TypedValue::MakeBool(true));
            announcedTarget = target;
            announced = 1;
            g_entered.fetch_add(1, std::memory_order_relaxed);
        }
        // The message is queued on each frame until the carrier lists the owner as an occupant.
        // The joined flag limits the named event and the count to the first of those frames.
        if (const int32_t currentMode = GetMode(); (currentMode == 2 || currentMode == 3) &&
                                                   GetSeatCapability(0) != 0 &&
                                                   !SeatedEntity::HasOccupant(seated, owner)) {
            QueueNamedMessage(self, GetGlobalMessageQueue(), kJoinedMessage, target,
                              TypedValue::MakeKey(owner->scriptId));
            if (joined == 0) {
                TypedValue side;
                // Mode 2 is sent as 0 and mode 3 as 1.
                const uint8_t sideByte = GetMode() == 2 ? 0 : 1;
                TypedValue::Assign(&side, &sideByte, 1, 2);
                EventQueue::PostNamed(GetGlobalMessageQueue(), kJoinedEvent, side,
                                      TypedValue::MakeKey(owner->scriptId),
                                      TypedValue::MakeKey(live->scriptId));
                g_joined.fetch_add(1, std::memory_order_relaxed);
            }
            joined = 1;
        }
        float lean[2];
        UpdateLean2D(lean);
        // The weights come from the smoothed lean, so a sudden change in load does not reach them
        // in one frame.
        ComputeLeanWeights(state, lean[0], lean[1]);
        const float rest = kLeanRest;
        state->smoothedLean = SpringDamperStep(&poseSpringVelocity, &state->smoothedLean, &rest,
                                               StepSeconds(owner), kPoseSpringRate);
        UpdateAlignment();
        const GameTime systemNow = NowOf(GetSystemEntity());
        // The time is taken from the system entity, as it is in PlayDirectionalReaction, so both
        // sides of the subtraction use the same clock. The pending flag is cleared whether or not
        // the session kind calls for a follow-up.
        if (systemNow - reactionTime > kReactionHold && reactionPending != 0) {
            reactionPending = 0;
            // In a networked game of kind 3 the reaction's follow-up plays from the second table.
            if (GetSessionMode() == kNetworkedReplayKind)
                PlayReaction(
                    SectorReaction(2, GetMode(), std::atan2(reactionDirection.x, reactionDirection.z)));
        }
        Transform held;
        // A target without a body record gets the identity transform, so the attachment does not
        // keep an old pose.
        Transform::InitIdentity(&held);
        if (const BodyPart* body = GetNamedPointRecord(live)) held = *BodyPart::GetPose(body);
        Entity::SetAttachmentTransform(owner, held);
        if (holdCountdown > 0) --holdCountdown;
        return;
    }
    // On an anchor there is no seat pose, announcement or fast flag. The load and the transitions
    // still run without a policy state, while the lean weights need one.
    if (HandleToAnchor(target) != nullptr && seated != nullptr) {
        g_anchorUpdates.fetch_add(1, std::memory_order_relaxed);
        seatLoad = ComputeSeatLoad(live);
        UpdateAlignment();
        const float scale = seated->parameters[3];
        // A record without a scale would divide by zero: that frame keeps its smoothing.
        if (scale == 0.0f || state == nullptr) return;
        // The fourth parameter scales the load down before smoothing: a sideways load of 0.5 with
        // a scale of 2 gives a goal of 0.25. The vertical part is left out of the goal.
        const Vec4 v = GetSeatLoad() * (kAnchorLoadFactor / scale);
        const float goal[2] = {v.x, v.z};
        float current[2] = {smoothValue[0], smoothValue[1]};
        SpringStep2D(smoothVelocity, smoothValue, current, goal, StepSeconds(owner), seated->parameters[4]);
        ComputeLeanWeights(state, smoothValue[0], smoothValue[1]);
    }
}

// Takes the change in velocity of the carrier's body at a point on the owner, adds an upward unit,
// and turns the result into the seat's frame. An upright seat moving at constant velocity reads
// (0, 1, 0), and a sideways gain equal to u in one frame adds 1 on that axis.
Vec4 OccupantComponent::ComputeSeatLoad(const WorldEntity* seatTarget) {
    const Vec4 p = owner->transform.position + Transform::Rotate(&owner->transform, kSeatLoadOffset);
    const BodyPart* body = GetNamedPointRecord(seatTarget);
    // Leaving here keeps lastSeatFrame old, so the first frame after the body returns has no valid
    // predecessor and gives zero load as well.
    if (body == nullptr) return Vec4{};
    Vec4 linear;
    Vec4 angular;
    BodyPart::GetMotion(body, &linear, &angular);
    // The angular part adds the speed that rotation gives a point away from the body's position,
    // so a turning carrier loads its occupant even when its own position is still.
    const Vec4 v = linear + Cross3(angular, p - BodyPart::GetPose(body)->position);
    Vec4 load{};
    const int64_t frame = FrameNumber();
    const float dt = StepSeconds(owner);
    // A velocity difference means something only between two consecutive frames. After a gap the
    // load is zero and this call just stores a new starting velocity. The check on dt also keeps a
    // paused clock from dividing by zero.
    if (frame == lastSeatFrame + 1 && dt > 0.0f) {
        const float u = dt * kSeatLoadUnit;
        Transform seat;
        GetSeatTransform(&seat, seatTarget);
        load = Transform::InverseRotate(&seat, v - lastSeatPointVelocity + Vec4{0.0f, u, 0.0f, 0.0f}) *
               (1.0f / u);
        load.w = 0.0f;
        g_seatLoadsMeasured.fetch_add(1, std::memory_order_relaxed);
    }
    lastSeatPointVelocity = v;
    lastSeatFrame = frame;
    return load;
}

// The two axes are smoothed independently. The velocity array carries the springs' momentum from
// one call to the next, so it has to stay paired with the same values.
void OccupantComponent::SpringStep2D(float velocity[2], float out[2], const float current[2],
                                     const float goal[2], float dt, float rate) {
    for (int32_t i = 0; i < 2; ++i) out[i] = SpringDamperStep(&velocity[i], &current[i], &goal[i], dt, rate);
}

// Turns two signed leans into five weights. For a = 0.5 the strength is 0.5, the signed position
// 0.75 and the far weight 0.75; for b = 0 the strength is 0 and the position 0.5. Inputs beyond 1
// in size saturate, except in the far weight, which reaches 0 at 2. The state must not be null.
void OccupantComponent::ComputeLeanWeights(OccupantState* state, float a, float b) const {
    if (g_occupantLeanEnabled == 0) a = b = 0.0f;
    state->leanWeights[0] = RemapClamped(0.0f, kLeanUnit, 0.0f, kLeanUnit, std::fabs(a));
    state->leanWeights[1] = RemapClamped(kLeanNegative, kLeanUnit, 0.0f, kLeanUnit, a);
    state->leanWeights[2] = RemapClamped(0.0f, kLeanUnit, 0.0f, kLeanUnit, std::fabs(b));
    state->leanWeights[3] = RemapClamped(kLeanNegative, kLeanUnit, 0.0f, kLeanUnit, b);
    state->leanWeights[4] = RemapClamped(0.0f, kLeanFar, kLeanUnit, 0.0f, std::fabs(a));
}

// Has three outcomes: a rest key pulls the lean to zero, a carrier pulls it towards the horizontal
// load, and with neither the last value is returned unchanged. All three share the smoothed values
// that the anchor path in Update also uses, so a switch continues from the current lean.
void OccupantComponent::UpdateLean2D(float out[2]) {
    const ActiveInteraction* interaction = Entity::GetActiveInteraction(owner);
    // An interaction that holds either key takes the lean back to rest.
    if (interaction != nullptr && (ActiveInteraction::LookupKey(interaction, kLeanRestKeyA) != -1 ||
                                   ActiveInteraction::LookupKey(interaction, kLeanRestKeyB) != -1)) {
        const float rest[2] = {0.0f, 0.0f};
        const float current[2] = {smoothValue[0], smoothValue[1]};
        SpringStep2D(smoothVelocity, smoothValue, current, rest, StepSeconds(owner), kLeanRestRate);
        out[0] = smoothValue[0];
        out[1] = smoothValue[1];
        return;
    }
    WorldEntity* carrier = HandleToTaggedEntity(target);
    if (carrier != nullptr) {
        const SeatedEntity* seated = SeatedEntity::Cast(carrier);
        const Vec4 load = GetSeatLoad();
        const float goal[2] = {load.x, load.z};
        const float current[2] = {smoothValue[0], smoothValue[1]};
        SpringStep2D(smoothVelocity, smoothValue, current, goal, StepSeconds(owner), seated->parameters[4]);
    }
    out[0] = smoothValue[0];
    out[1] = smoothValue[1];
}

// Runs or ends the lean for this frame. Passing stop as true sends the stop event even if the lean
// parameter is missing, while an inactive lean without stop sends it just while the parameter
// exists and is not zero.
void OccupantComponent::UpdateLean(bool stop) {
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    AnimParameter* lean =
        animation != nullptr ? AnimationComponent::FindParameter(animation, kLeanParameter) : nullptr;
    const int32_t currentMode = GetMode();
    // Mode 1 needs a ready seat and mode 2 needs capability 5; other modes do not lean. The policy
    // must also confirm that the owner occupies the seat.
    const bool active =
        ((currentMode == 1 && IsSeatReady()) || (currentMode == 2 && GetSeatCapability(5) != 0)) &&
        policy != nullptr && policy->IsOccupying(owner);
    WorldEntity* carrier = HandleToTaggedEntity(target);
    // With no carrier the handle stays empty and PostKeyedEvent sends nothing, so the code below
    // needs no separate test.
    const EntityHandle carrierHandle = carrier != nullptr ? target : EntityHandle{};
    if (!stop && active) {
        OccupantState* state = GetPolicyState();
        if (state == nullptr) return;
        const OccupantTuning* leanTuning = GetTuning();
        if (lean == nullptr) {
            if (animation == nullptr) return;
            lean = AnimationComponent::AddParameter(animation, kLeanParameter);
            if (lean == nullptr) return;
            AnimParameter::SetFloat(lean, kLeanUnit, kLeanFadeRate, 0);
            // A newly added parameter starts the lean at its middle with no velocity, so it does
            // not jump in from an older value.
            state->leanValue = 0.5f;
            leanVelocity = 0.0f;
        }
        const float x = carrier != nullptr ? SeatedEntity::Cast(carrier)->leanInput : 0.0f;
        const float e = std::clamp(leanTuning->values[4], kLeanExponentLow, kLeanExponentHigh);
        const float o = std::pow(std::fabs(x), e);
        const float k = x < 0.0f ? kLeanNegative : kLeanUnit;
        // The input is shaped by the exponent with its sign kept, then mapped around 0.5. With an
        // exponent of 1, an input of 0.5 gives 0.25 and -0.5 gives 0.75; full input gives 0 or 1.
        const float goal = kLeanRest - o * k * kLeanRest;
        const float rate = state->flag != 0 ? leanTuning->values[1] : leanTuning->values[0];
        state->leanValue =
            SpringDamperStep(&leanVelocity, &state->leanValue, &goal, StepSeconds(owner), rate);
        // Shifts the value by half a cycle and wraps it into the range from 0 up to 1: the middle
        // value 0.5 becomes phase 0, 0.25 becomes 0.75 and 0.75 becomes 0.25.
        const float phase = std::fmod(
            RemapClamped(0.0f, kLeanUnit, 0.0f, kLeanPhaseSpan, state->leanValue) + kLeanRest, kLeanUnit);
        SeatEvaluator evaluator(policy, owner);
        const float w = EvaluateLayeredValue(&evaluator, GraphOf(owner), 0.0f);
        // Squaring lowers partial weights and keeps the ends: 0.5 becomes 0.25, while 0 and 1 stay
        // as they are.
        state->layeredWeight = w * w;
        const KeyedEventRecord::Pair phasePair{kLeanPhaseKey, TypedValue::MakeFloat(phase)};
        PostKeyedEvent(carrierHandle, kLeanEvent, &phasePair, 1);
        // A side source that plays nothing starts the lean's node.
        AnimGraph* graph = GraphOf(owner);
        if (graph != nullptr && AnimSideSource::GetStateName(AnimGraph::GetSideSource(graph)) == 0) {
            TargetParams params;
            TargetParams::Init(&params);
            params.blendIn = kLeanNodeBlendIn;
            AnimGraph::SetNodeRecord(graph, GetMode() == 2 ? kLeanNodeSide : kLeanNodeMain, &params);
        }
        return;
    }
    if (!stop && (lean == nullptr || lean->value == 0.0f)) return;
    const KeyedEventRecord::Pair stopPair{kLeanStopKey, TypedValue::MakeBool(true)};
    PostKeyedEvent(carrierHandle, kLeanEvent, &stopPair, 1);
    if (lean != nullptr) AnimParameter::SetFloat(lean, 0.0f, kLeanFadeRate, 0);
}

// Returns null when the allocation fails. The caller owns the record and gives it back through
// Release.
KeyedEventRecord* KeyedEventRecord::Create(uint64_t eventName) {
    void* block = MemAlloc(sizeof(KeyedEventRecord));
    if (block == nullptr) return nullptr;
    auto* record = new (block) KeyedEventRecord;
    record->eventName = eventName;
    return record;
}

// Refuses a zero key and a full record. Duplicate keys are not merged: both are stored, and Find
// returns the earlier one.
bool KeyedEventRecord::Insert(KeyedEventRecord* record, uint64_t key, const TypedValue& value) {
    if (key == 0 || record->count >= kCapacity) return false;
    record->pairs[record->count++] = Pair{key, value};
    return true;
}

// Accepts a null record. The returned pointer leads into the record itself, so it must not be used
// after the record is released.
const TypedValue* KeyedEventRecord::Find(const KeyedEventRecord* record, uint64_t key) {
    for (int32_t i = 0; record != nullptr && i < record->count; ++i)
        if (record->pairs[i].key == key) return &record->pairs[i].value;
    return nullptr;
}

// The copy is a separate allocation, so it can outlive the original. Null means that there was no
// memory for it.
OwnedRecord* KeyedEventRecord::Clone() const {
    KeyedEventRecord* copy = Create(eventName);
    if (copy == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) Insert(copy, pairs[i].key, pairs[i].value);
    return copy;
}

// Meant for records made by Create or Clone, since it frees the block itself. The record on the
// stack in PostKeyedEvent must not be released this way, and nothing may touch the object
// afterwards.
void KeyedEventRecord::Release() {
    this->~KeyedEventRecord();
    MemFree(this, sizeof(KeyedEventRecord));
}

void OccupantComponent::PostKeyedEvent(const EntityHandle& handle, uint64_t eventName,
                                       const KeyedEventRecord::Pair* pairs, int32_t count) {
    // A dead target ends the call before anything is built, queued or counted.
    if (handle.Resolve() == nullptr) return;
    KeyedEventRecord record;
    record.eventName = eventName;
    // Pairs with a zero key, or beyond the record's capacity, are left out of the message without
    // stopping it.
    for (int32_t i = 0; i < count; ++i) KeyedEventRecord::Insert(&record, pairs[i].key, pairs[i].value);
    // The message carries its own copy and frees it with itself, whoever takes it or none.
    TypedValue value;
    TypedValue::Assign(&value, &record);
    QueueNamedMessage(EntityHandle::FromEntity(owner), GetGlobalMessageQueue(), kKeyedEventMessage, handle,
                      value);
    g_keyedEvents.fetch_add(1, std::memory_order_relaxed);
}

void OccupantComponent::UpdateAnimSet() {
    const char* label = GetSeatLabel();
    const uint64_t name = HashName64(std::string_view(label));
    // The policy is told of a change from one known set to another. The first name, which replaces
    // 0, is simply stored.
    if (animSetName != name && animSetName != 0 && policy != nullptr)
        policy->ChangeAnimSet(owner, animSetName, name);
    animSetName = name;
    // The clip set of the owner's seat name under the label, asked for while the owner's
    // animation resources lack it.
    char text[96];
    // The text is 16 hex digits, a dot and the label: seat name 0x1a with label "left" gives
    // "000000000000001a.left". The buffer leaves room for 78 label characters, and longer labels
    // are cut before hashing.
    std::snprintf(text, sizeof(text), "%016llx.%s", static_cast<unsigned long long>(GetPolicySeatName()),
                  label);
    const uint64_t clipSet = HashName64(std::string_view(text));
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    // The request is repeated on each call until the resource is found, after which the rest is
    // skipped.
    if (animation == nullptr || AnimationComponent::GetResource(animation, clipSet) != nullptr) return;
    Entity::PrepareAnimation(owner, clipSet, 0);
    AnimGraph* graph = GraphOf(owner);
    // Asking just when the state is not already requested keeps the per-frame calls from
    // requesting it over and over.
    if (graph != nullptr && AnimGraph::HasState(graph, kAnimSetState) &&
        graph->requestedState != kAnimSetState)
        AnimGraph::RequestState(graph, kAnimSetState, 0.0f, 0.0f, 0);
}

// Works in two halves. The first finishes a transition started on an earlier frame, and the second
// looks for a new one. It must finish first, because a new StartTransition overwrites
// pendingNotify.
void OccupantComponent::UpdateAlignment() {
    AnimRequestSlot::Bind(&animSlotB, Entity::GetAnimationComponent(owner));
    if (animSlotB.requestCount > 1) {
        // The active request is remembered before the slot is cleared, and the test below uses it
        // to hold back new transitions while that state is still playing.
        alignAnim = animSlotB.active;
        AnimRequestSlot::Clear(&animSlotB);
        if (pendingNotify.set != 0 && policy != nullptr) {
            // The target notify goes out before the commit, and is skipped when the second
            // definition gave no name.
            if (pendingNotify.b != 0) policy->SetTargetNotify(owner, pendingNotify.b);
            policy->CommitNotify(owner, pendingNotify.kind, pendingNotify.a);
        }
        pendingNotify = {};
    }
    const AnimGraph* graph = GraphOf(owner);
    if (alignAnim != 0 && AnimGraph::GetActiveStateId(graph) == alignAnim) return;
    const int32_t avail = GetAlignAvailability();
    if (avail == 0) return;
    Vec4 m = GetSeatLoad();
    m.y = m.w = 0.0f;  // the horizontal load only
    const NamedDefinition* first =
        NamedDefinition::Find(avail == 2 ? kFirstDefinitionTwo : kFirstDefinitionOne);
    // The first definition decides whether anything starts, and the second merely adds a follow-up
    // name. If the second is missing or fails, its name is 0 and the transition still begins.
    uint64_t a = 0;
    bool haveFirst = false;
    if (first != nullptr) {
        const TypedValue values[3] = {TypedValue::MakeVector(m), TypedValue::MakeInt(GetMode()),
                                      TypedValue::MakeBool(HandleToAnchor(target) != nullptr)};
        haveFirst = NamedDefinition::Evaluate(first, values, 3, &a);
    }
    const NamedDefinition* second =
        NamedDefinition::Find(avail == 2 ? kSecondDefinitionTwo : kSecondDefinitionOne);
    uint64_t b = 0;
    if (second != nullptr) {
        const TypedValue values[1] = {TypedValue::MakeVector(m)};
        if (!NamedDefinition::Evaluate(second, values, 1, &b)) b = 0;
    }
    if (haveFirst) StartTransition(avail, a, b);
}

// Returns 2 for a strong transition, 1 for a lighter one and 0 for none. Kind 2 is tested first
// and needs both motion above parameter 0 and load above parameter 2; kind 1 needs just a load
// above parameter 1, and is withheld while the idle state is playing.
int32_t OccupantComponent::GetAlignAvailability() const {
    if (g_occupantTransitionsEnabled == 0) return 0;
    const AnimGraph* graph = GraphOf(owner);
    const uint64_t n = AnimSideSource::GetStateName(AnimGraph::GetSideSource(graph));
    const float length = Length3(GetSeatLoad());
    if (const WorldEntity* carrier = HandleToTaggedEntity(target)) {
        const SeatedEntity* seated = SeatedEntity::Cast(carrier);
        // A blocked carrier rules out both kinds at once. The graph must also accept the
        // transition request, a test the anchor branch does not make.
        if (seated->blocked != 0) return 0;
        if (AnimGraphRequests::Accepts(graph, kTransitionRequest)) {
            if (seated->motionValue > seated->parameters[0] && length > seated->parameters[2]) return 2;
            if (length > seated->parameters[1] && n != kCarrierIdleState) return 1;
        }
    }
    if (const WorldEntity* anchor = HandleToAnchor(target)) {
        const SeatedEntity* seated = SeatedEntity::Cast(anchor);
        // An owner of the player type gets no transitions on an anchor, though on a carrier it is
        // treated like the others.
        const ClassDescriptor* player = TypeRegistry::Find(kPlayerOwnerType);
        if (player != nullptr && player->typeHash == kPlayerOwnerType && owner->typeRecord == &player->record)
            return 0;
        if (seated->motionValue > seated->parameters[0] && length > seated->parameters[2]) return 2;
        if (length > seated->parameters[1] && n != kAnchorIdleState) return 1;
    }
    return 0;
}

void OccupantComponent::StartTransition(int32_t kind, uint64_t a, uint64_t b) {
    OccupantState* state = GetPolicyState();
    // Posted before the target is checked, so listeners hear of the transition even when the slot
    // request below is not made.
    EventQueue::PostNamed(GetGlobalMessageQueue(), kTransitionEvent,
                          TypedValue::MakeKey(kind == 2 ? kTransitionKindTwo : kTransitionKindOne),
                          TypedValue::MakeKey(owner->scriptId), TypedValue::MakeKey(a));
    const bool carrier = HandleToTaggedEntity(target) != nullptr;
    const bool anchor = HandleToAnchor(target) != nullptr;
    if (!carrier && !anchor) return;
    target.ResolveAndTouch();
    if (state != nullptr) state->reactionName = a;
    AnimRequestSlot::Bind(&animSlotB, Entity::GetAnimationComponent(owner));
    AnimRequestSlot::Play(&animSlotB, kTransitionRequest, 0, kLeanNegative);
    // The names are parked here until UpdateAlignment sees the slot move on, and the policy is
    // notified then.
    pendingNotify.set = 1;
    pendingNotify.a = a;
    pendingNotify.b = b;
    pendingNotify.kind = kind;
}

// A zero first name means that no override is set, and the parameters are left as they are. A
// record without a second name uses the first one for both.
bool OccupantComponent::ApplyPoseOverride() {
    if (poseOverride.firstName == 0) return false;
    OccupantAnimParameters* parameters = GetAnimParameters();
    parameters->firstName = poseOverride.firstName;
    parameters->secondName = poseOverride.secondName != 0 ? poseOverride.secondName : poseOverride.firstName;
    parameters->flag = poseOverride.flag;
    parameters->words[0] = poseOverride.words[0];
    parameters->words[1] = poseOverride.words[1];
    parameters->value = poseOverride.values[1];
    return true;
}

// Lines the entry animation up with the ground over several frames: it waits for the clip's align
// window, starts a probe, and on a later call uses the hit point. The aligned flag ends the work,
// so this happens once per entry.
void OccupantComponent::UpdateEntryAlignment() {
    AnimRequestSlot::Bind(&entrySlot, Entity::GetAnimationComponent(owner));
    EngineStateRecord* engineState = Entity::GetEngineStateRecord(owner);
    if (AnimRequestSlot::HasActive(&entrySlot) && engineState != nullptr && engineState->askedState != 0 &&
        engineState->askedState != engineState->state)
        Entity::SwitchEngineState(owner, engineState->askedState, -1.0f);
    if (aligned != 0 || HandleToTaggedEntity(target) == nullptr || !AnimRequestSlot::HasActive(&entrySlot) ||
        entrySlot.clip == 0)
        return;
    if (!AnimClip::IsAlignWindowOpen(AnimClips::Find(entrySlot.clip), entrySlot.phase)) return;
    // The probe is shared under its mutex, so its state is read and its fields are filled in while
    // locked.
    std::unique_lock<std::mutex> lock(probe.mutex);
    if (probe.state == 0 || probe.state == 2) {
        probe.owner = EntityHandle::FromEntity(owner);
        probe.state = 0;
        probe.start = entrySlot.reference.position + kProbeLift;
        probe.offset = kProbeReach;
        probe.hitPoint = Vec4{};
        // The fields are complete by now. The lock is dropped before the call because a std::mutex
        // cannot be locked again by the thread that holds it.
        lock.unlock();
        StartGroundProbe();
        return;
    }
    // In any state but 3 there is no hit point to use yet, so the frame ends here and the next
    // update looks again.
    if (probe.state != 3) return;
    OccupantState* state = GetPolicyState();
    if (state == nullptr || EntryKindIndex(entryKind) > 3) return;
    Transform alignment;
    alignment.position = probe.hitPoint;
    const WorldEntity* carrier = target.Resolve();
    const Quat& reference = entrySlot.reference.rotation;
    // Quaternion products depend on their order, so entry kind index 2 ends up with a different
    // rotation from the others whenever the two rotations do not commute.
    alignment.rotation = EntryKindIndex(entryKind) == 2
                             ? QuatMultiply(carrier->transform.rotation, reference)
                             : QuatMultiply(reference, carrier->transform.rotation);
    AnimAlignSlot::SetAlignment(&entrySlot, alignment, 2, 0.0f, 0.0f);
    aligned = 1;
    g_aligned.fetch_add(1, std::memory_order_relaxed);
}

// Common entry for gestures and directional reactions. It refuses a zero name, which
// SectorReaction returns for modes it has no row for, a locked component and a blocked graph. A
// true result means that the slot took the request, and callers use it to decide whether to
// advance their own state.
bool OccupantComponent::PlayReaction(uint64_t name) {
    if (name == 0 || reactionLock == 1) return false;
    const AnimGraph* graph = GraphOf(owner);
    if (graph != nullptr && AnimGraph::IsBlocked(graph)) return false;
    OccupantState* state = GetPolicyState();
    // The name is stored before Play, so it is already in the state when the request starts.
    if (state != nullptr) state->reactionName = name;
    AnimRequestSlot::Bind(&animSlotC, Entity::GetAnimationComponent(owner));
    return AnimRequestSlot::Play(&animSlotC, kReactionRequest, 0, 0.0f);
}

// Reports 1 for a node whose name the policy maps to a seat name for this owner, and 0 otherwise,
// also when the policy or node is null. The return value is true either way; the answer is in
// value.
bool SeatEvaluator::Accept(const GraphNode* node, float* value) {
    const bool seated =
        policy_ != nullptr && node != nullptr && policy_->GetSeatName(owner_, node->name) != 0;
    *value = seated ? kUnit : 0.0f;
    return true;
}

bool OccupantComponent::PlayAlternatingGesture() {
    if (GetMode() == 1) return PlayReaction(0xfe5c44d8469aa7b9);
    const bool played = PlayReaction(gestureCounter % 2 == 0 ? 0x2f642227213541f : 0xa7bc0d211247d0c);
    // The counter moves on just after a successful play, so a refused gesture is tried again next
    // time instead of being skipped.
    if (played) ++gestureCounter;
    return played;
}

bool OccupantComponent::PlayRandomGesture(int32_t /*a*/) {
    // Drawn before the mode is tested, so each call uses exactly one random number in every mode.
    const bool bit = (RandomUInt() & 1u) != 0;
    if (GetMode() == 1) return PlayReaction(bit ? 0xf685d5ba409a21c9 : 0x9e6d6a8aa77fa0e6);
    return PlayReaction(bit ? 0xd9cddfc1f2e4f5b3 : 0xa04b90e19ccba2bc);
}

// Both names also appear in the first sector table, in the rows for modes 1 and 2. Other modes
// have no gesture here and return false.
bool OccupantComponent::PlayModeGesture() {
    if (GetMode() == 1) return PlayReaction(0xd43acfdc02cac21c);
    if (GetMode() == 2) return PlayReaction(0x478814c0c5e41175);
    return false;
}

// Sends a mode 1 occupant's play position to the entity linked to its target, where HandleMessage
// nudges its own position towards it. Nothing is sent unless the side source is in one of the two
// phase states, the same pair the receiver checks.
void OccupantComponent::ForwardAnimPhase() {
    constexpr uint64_t kLinkedUseClass = 0xb7f3c49575b3d23b;
    if (!IsForwarding() || GetMode() != 1) return;
    const WorldEntity* live = target.Resolve();
    if (live == nullptr || !IsOfClass(live->typeRecord, TypeRegistry::Find(kLinkedUseClass))) return;
    const LinkComponent* link = Entity::GetLinkComponent(live);
    const WorldEntity* linked = link != nullptr ? LinkComponent::GetEntity(link) : nullptr;
    if (linked == nullptr) return;
    const AnimSideSource* source = AnimGraph::GetSideSource(GraphOf(owner));
    const uint64_t state = AnimSideSource::GetStateName(source);
    if (state != 0xd293294766425a18 && state != 0xd7a3edaf36614e3c) return;
    QueueNamedMessage(EntityHandle::FromEntity(owner), GetGlobalMessageQueue(), kQueryMessage,
                      linked->GetHandle(), TypedValue::MakeKey(0x83b0a244831e996),
                      TypedValue::MakeFloat(AnimSideSource::GetPlayPosition(source)));
}

// Picks a reaction name by table, mode and angle. An angle of 1.0 lies between kT1 and kT2, so
// table 1 gives column 1, while table 2 has wider sectors and gives column 0. Table 2 has rows for
// modes 1 and 2 only; a mode without a row returns 0.
uint64_t OccupantComponent::SectorReaction(int32_t table, int32_t mode, float a) {
    // Sectors of the signed angle: the positive side first, then the negative one.
    constexpr float kT1 = 0.7853982f, kT2 = 2.3561945f, kT3 = -0.7853982f, kT4 = -2.3561945f;
    constexpr uint64_t kTableOne[3][5] = {
        {0x4cf04414d2f9d513, 0xa659c8be44c8b759, 0xd43acfdc02cac21c, 0xdef840e9c2fc0afa, 0x5e7d21ef23a7c8b3},
        {0x478814c0c5e41175, 0x7ad8d12429037ff3, 0xbe73decd030f9dce, 0x3be59890177b9a7c, 0x2fb0edf4a91bb645},
        {0x69340749b1e60c6c, 0xf3025b518c26a9f6, 0x3dea2fee7a0f76d9, 0xc3f7dde1354dbc4b, 0x11de06a4d8155238}};
    constexpr uint64_t kTableTwo[2][3] = {{0x79c13f0223464133, 0x507b08c541cca7bc, 0x88855bcdbe44a885},
                                          {0x156a36035b99b09d, 0x7a6fa0863eef7d6, 0x5dd3cf758afe9a07}};
    if (table == 1) {
        if (mode < 1 || mode > 3) return 0;
        // The last column is the default and covers what the tests below leave over, at and beyond
        // kT2 on the positive side and kT4 on the negative one. An angle of exactly kT3 falls in
        // column 3.
        int32_t column = 4;
        if (a >= 0.0f && a < kT1)
            column = 0;
        else if (a >= kT1 && a < kT2)
            column = 1;
        else if (a < 0.0f && a > kT3)
            column = 2;
        else if (a > kT4 && a <= kT3)
            column = 3;
        return kTableOne[mode - 1][column];
    }
    if (mode < 1 || mode > 2) return 0;
    int32_t column = 2;
    if (a >= 0.0f && a < kT2)
        column = 0;
    else if (a < 0.0f && a > kT4)
        column = 1;
    return kTableTwo[mode - 1][column];
}

void OccupantComponent::PlayDirectionalReaction(const Vec4& eventPosition) {
    // A position of exactly zero counts as no position.
    if (eventPosition.x == 0.0f && eventPosition.y == 0.0f && eventPosition.z == 0.0f) return;
    const WorldEntity* carrier = HandleToTaggedEntity(target);
    if (carrier == nullptr) return;
    // Turned into the carrier's frame, so the sector follows the carrier's heading. Angle 0 points
    // along its z axis, and positive angles turn towards x.
    const Vec4 direction =
        Transform::InverseRotate(&carrier->transform, eventPosition - carrier->transform.position);
    const uint64_t name = SectorReaction(1, GetMode(), std::atan2(direction.x, direction.z));
    const GameTime systemNow = NowOf(GetSystemEntity());
    // The hold is tested first, so PlayReaction is not even tried within two seconds of the last
    // one. A refused reaction leaves the pending flag and the time untouched, so the next event
    // can try at once.
    if (systemNow - reactionTime <= kReactionHold || !PlayReaction(name)) return;
    reactionPending = 1;
    reactionDirection = direction;
    reactionTime = systemNow;
}
