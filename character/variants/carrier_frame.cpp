// The carrier's frame: its speed, its contact probes, its gait table choice and gait re-pick,
// its motion object and its motion-channel flag, around the character's own update.

#include <cmath>

#include "character/class/cue_binding.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component16.h"
#include "components/character_component27.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/data/data_ref.h"
#include "engine/motion/motion_mode.h"
#include "engine/motion/motion_mode_server.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/script_id_registry.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "options/game_clock.h"

namespace {

// A contact ray runs from above the point to below it.
constexpr float kProbeUp = 0.5f;
constexpr float kProbeDown = 1.5f;
// Stands in for a frame time of zero, so the probes still lead a moving carrier.
constexpr float kFallbackStep = 1.0f / 30.0f;
constexpr float kProbeRadius = 0.05f;
constexpr uint64_t kGroundMask = 0x400;
// The contact points' places in the carrier's frame, in contactStates order.
constexpr Vec4 kContactOffsets[CharacterVariantB::kContactCount] = {{0.6f, 0.0f, 1.0f, 0.0f},
                                                                    {-0.6f, 0.0f, 1.0f, 0.0f},
                                                                    {0.6f, 0.0f, -1.0f, 0.0f},
                                                                    {-0.6f, 0.0f, -1.0f, 0.0f}};
constexpr uint32_t kWorldHeldFlag = 8192;
constexpr float kGaitThreshold = 0.5f;
// Kept squared, so the distance test needs no square root.
constexpr float kSuspendRangeSq = 50.0f * 50.0f;
constexpr uint64_t kRiderBlendParameter = 0x1f3ff22703056a1f;
constexpr float kRiderBlend = 0.5f;
constexpr float kAreaRadius = 2.0f;
constexpr float kDefaultRiderValue = 1.0f;
constexpr float kRidingRiderValue = 0.5f;
constexpr float kFixedChannelRate = 0.25f;
constexpr uint32_t kAreaFilter = 0x2;
// The engine's global mode in which the fast gait table is always chosen.
constexpr uint64_t kFastTableMode = 3;
constexpr uint64_t kSpecialRiderType = 0x8770e11387e4da92;
constexpr uint64_t kSpecialRiderState = 0x9782f61b5b3e36ff;
constexpr uint64_t kSpecialRiderPose = 0xa227c7d284495bd5;
// The motion mode in which the carrier follows an interaction and hands on its forward.
constexpr int32_t kInteractionMotionMode = 1;
constexpr float kMinFlatForward = 1.0e-3f;

// The query holds a handle and not a pointer, since the carrier can be gone by the time its rays
// are answered. The callbacks drop the result when this gives null.
CharacterVariantB* LiveOwner(const CarrierContactQuery* query) {
    return query != nullptr ? CharacterVariantB::CastAny(query->owner.Resolve()) : nullptr;
}

// The family-A state's hit update: the hit point and that it has one.
void TakeHit(FamilyAStateRecord* state, const ProbeHit* hit) {
    state->channelA.pointA[0] = hit->point.x;
    state->channelA.pointA[1] = hit->point.y;
    state->channelA.pointA[2] = hit->point.z;
    state->channelA.hasPointA = 1;
}

// The completion update: a query that found nothing leaves the state without a point.
void TakeDone(FamilyAStateRecord* state, int32_t result) {
    // A result of 1 changes nothing here, because OnContactHit has already stored the point.
    if (result == 0) state->channelA.hasPointA = 0;
}

void TellNamedTime(CharacterVariantB* carrier, uint64_t key, uint64_t type) {
    if (NamedTimeStore::Tell(&carrier->namedTimes, key, type, NowOf(carrier)))
        CharacterVariantB::GetMotionCounts().namedTimeTellings.fetch_add(1, std::memory_order_relaxed);
}

// Chooses between the two gait tables and files a named time only when the choice changes. A cue
// scale of exactly 0.5 already selects the fast table; without a cue binding the scale counts as
// 0, and only the global mode can select it.
void UpdateGaitTableSelect(CharacterVariantB* carrier) {
    const float value = carrier->cueBinding != nullptr ? carrier->cueBinding->scale : 0.0f;
    const uint8_t choice = value >= kGaitThreshold || GlobalModeValue == kFastTableMode ? 1 : 0;
    // A choice noted for frame 100 overrides the computed one up to and including frame 101. From
    // frame 102 the computed choice is in force again.
    const bool recent = static_cast<int64_t>(GetFrameCounter()) <= carrier->gaitTableSelectFrame + 1;
    const uint8_t inForce = recent ? carrier->gaitTableSelectRecent : choice;
    if (inForce == carrier->gaitTableSelect) return;
    carrier->gaitTableSelect = inForce;
    if (inForce != 0)
        TellNamedTime(carrier, CharacterVariantB::kFastTableTimeKey, CharacterVariantB::kFastTableTimeType);
    else
        TellNamedTime(carrier, CharacterVariantB::kSpawnTimeKey, CharacterVariantB::kSpawnTimeType);
}

// A carrier flagged for it joins the list of script ids its name keeps, while no global mode
// stands in.
void ListScriptId(CharacterVariantB* carrier) {
    if ((carrier->auxFlags & Character::kTeamRelationHooksFlag) == 0 || GlobalModeFlag != 0) return;
    ScriptIdList* list = ScriptIdRegistry::Find(CharacterVariantB::kScriptIdList);
    // A list that carries another key is left alone; one whose own key is 0 is accepted.
    if (list == nullptr || (list->ownKey != 0 && list->ownKey != CharacterVariantB::kScriptIdList)) return;
    if (ScriptIdRegistry::AddId(list, carrier->scriptId))
        CharacterVariantB::GetMotionCounts().scriptIdsListed.fetch_add(1, std::memory_order_relaxed);
}

// An unregistered type hash, a null entity and an entity without a type record all answer false,
// so callers can pass an empty seat's null directly.
bool IsOfType(const WorldEntity* entity, uint64_t typeHash) {
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return entity != nullptr && descriptor != nullptr && entity->typeRecord != nullptr &&
           IsOfClass(entity->typeRecord, descriptor);
}

// The policies hear of the frame: the occupancy policy of each front-or-back rider and of the
// player when it is neither, the motion policy of where the carrier stands.
void TellPolicies(CharacterVariantB* carrier) {
    if (CarrierPolicy* occupancy = carrier->occupancyPolicy) {
        ++occupancy->updates;
        const Character* front = CharacterVariantB::GetOccupantOfTypeY(carrier, 0);
        const Character* back = CharacterVariantB::GetOccupantOfTypeY(carrier, 1);
        if (front != nullptr) CarrierPolicy::TakeOccupant(occupancy, front, 0);
        if (back != nullptr) CarrierPolicy::TakeOccupant(occupancy, back, 1);
        const WorldEntity* player = GetPlayerCharacter();
        // A player in neither seat is reported under index 0, after the riders. The comparison
        // keeps a seated player from being reported twice in one frame.
        if (player != nullptr && player != front && player != back)
            CarrierPolicy::TakeOccupant(occupancy, player, 0);
    }
    CarrierPolicy* motion = carrier->motionPolicy;
    // The motion policy hears nothing while slot 2 is empty, and its update count stands still as
    // well.
    if (motion == nullptr || !CharacterVariantB::IsSlotOccupied(carrier, 2)) return;
    ++motion->updates;
    CarrierPolicy::TakeTransform(motion, carrier->transform);
}

// Update calls this before the gait table is chosen, so a time filed by that choice is first
// stepped in the next frame.
void StepNamedTimes(CharacterVariantB* carrier) {
    NamedTimeStore::Step(&carrier->namedTimes, NowOf(carrier), static_cast<int32_t>(GlobalModeValue),
                         carrier->gaitLevel);
    CharacterVariantB::GetMotionCounts().namedTimeSteps.fetch_add(1, std::memory_order_relaxed);
}

void StepGaitTest(CharacterVariantB* carrier) {
    GaitTestObject* test = carrier->gaitNavHelper;
    if (test == nullptr) return;
    // Sampling comes before settling, and the pair is counted as two calls.
    GaitTestObject::Sample(test, carrier);
    GaitTestObject::Settle(test, carrier);
    CharacterVariantB::GetMotionCounts().gaitTestCalls.fetch_add(2, std::memory_order_relaxed);
}

// Re-picks the gait of a carrier whose table is still current. It applies only in alternate
// locomotion and outside a blocking state; the flag for going through the graph forces the pick
// without asking whether one is needed.
void CheckGaitReapply(CharacterVariantB* carrier) {
    if (!CharacterVariantB::IsAlternateLocomotion(carrier) || Character::IsInBlockingState(carrier)) return;
    const bool force = (carrier->carrierFlags & CharacterVariantB::kGaitThroughGraph) != 0;
    if (force || CharacterVariantB::NeedsGaitReselect(carrier)) CharacterVariantB::SelectGait(carrier, force);
}

void ClearSuspendWhenFar(CharacterVariantB* carrier) {
    if ((carrier->carrierFlags & CharacterVariantB::kSuspendedFlag) == 0) return;
    const WorldEntity* player = GetPlayerCharacter();
    // Having no player counts as far, so the flag cannot stay set for want of someone to measure
    // against.
    bool far = player == nullptr;
    if (player != nullptr) {
        const Vec4 d = player->transform.position - carrier->transform.position;
        // Height is ignored and the limit itself is still near: a player 30 away in x and 40 in z
        // gives 900 + 1600 = 2500, which is not greater than 2500, so the flag stays.
        far = d.x * d.x + d.z * d.z > kSuspendRangeSq;
    }
    if (far) carrier->carrierFlags &= ~CharacterVariantB::kSuspendedFlag;
}

// A special rider: the front one of the special type, or a back one in the special state.
bool HasSpecialRider(const CharacterVariantB* carrier) {
    if (IsOfType(CharacterVariantB::GetOccupantCharacter(carrier, 0), kSpecialRiderType)) return true;
    const Character* back = CharacterVariantB::GetOccupantCharacter(carrier, 1);
    return back != nullptr && back->selectedState.hash == kSpecialRiderState;
}

// The blend parameter a special rider's pose reads: 1, bound to the special pose, while one
// sits aboard and the carrier is free; else 0.
void SetRiderBlend(CharacterVariantB* carrier) {
    AnimationComponent* animation = Entity::GetAnimationComponent(carrier);
    if (animation == nullptr) return;
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kRiderBlendParameter);
    // The parameter is added on first use and starts at 0; later frames find it again.
    if (parameter == nullptr) {
        parameter = AnimationComponent::AddParameter(animation, kRiderBlendParameter);
        if (parameter == nullptr) return;
        AnimParameter::SetFloat(parameter, 0.0f, kRiderBlend, 0);
    }
    // The pose is looked up only for a special rider. If the animation does not hold it, the
    // result is null and the blend goes to 0, as it does without such a rider.
    const AnimClip* pose =
        HasSpecialRider(carrier) ? AnimationComponent::GetResource(animation, kSpecialRiderPose) : nullptr;
    if (pose != nullptr && !CharacterVariantB::IsModeOneOrBusy(carrier)) {
        // This runs each frame, so a transition under way is left to finish; starting another one
        // each time would keep setting it back.
        if (AnimParameter::IsTransitioning(parameter) == nullptr) {
            AnimParameter::SetFloat(parameter, 1.0f, kRiderBlend, 0);
            AnimParameter::StartTransition(parameter, kSpecialRiderPose, pose);
        }
        return;
    }
    AnimParameter::SetFloat(parameter, 0.0f, kRiderBlend, 0);
}

// The channel clip plays while the front rider rides (or, without one, while the carrier is
// free or its slot-27 component says so); else the channel only takes its fixed rate.
void UpdateRiderChannel(CharacterVariantB* carrier) {
    bool flag = true;
    float value = kDefaultRiderValue;
    if (Character* rider = CharacterVariantB::GetOccupantOfTypeY(carrier, 0)) {
        const auto* ride = dynamic_cast<const CharacterComponent15*>(
            Character::GetComponentOfOwner(rider, CharacterComponent15::kSlot));
        const bool mounting = ride != nullptr && ride->IsMounting();
        // A front rider who is mounting gets the clip at rate 0.5, and one who is riding gets it
        // at 1. A rider doing neither, or without the component, leads to the fixed rate of 0.25.
        flag = mounting || (ride != nullptr && ride->IsRiding(false, false));
        if (mounting) value = kRidingRiderValue;
    } else if (Character::IsInBlockingState(carrier)) {
        const auto* component =
            dynamic_cast<const ActionNodeComponent*>(Character::GetComponentOfOwner(carrier, 27));
        flag = component != nullptr && component->GetBaseFlag();
    }
    if (!flag) {
        CharacterVariantB::SetChannelRate(carrier, kFixedChannelRate, 1);
        return;
    }
    float rate = value >= 0.0f ? value : 1.0f;
    // This bit holds the clip at rate 0 but still plays it, unlike the branch above, which sets a
    // rate without playing the clip.
    if ((carrier->auxFlags & 0x10) != 0) rate = 0.0f;
    CharacterVariantB::PlayChannelClip(carrier, CharacterVariantB::kChannelClip, rate, 1);
}

// Riders aboard are not simulated on their own; a rider with keyed values keeps its clock
// time there.
void KeepRidersAboard(CharacterVariantB* carrier) {
    for (int32_t slot : {0, 1}) {
        Character* rider = CharacterVariantB::GetOccupantOfTypeY(carrier, slot);
        if (rider == nullptr) continue;
        // Cleared again each frame for both seats, also for a rider without keyed values.
        rider->freeSimulation = 0;
        if (EntityKeyedValues* values = rider->GetKeyedValues())
            EntityKeyedValues::SetWord(values, CharacterVariantB::kRiderClockKey,
                                       static_cast<uint64_t>(NowOf(rider)),
                                       CharacterVariantB::kRiderClockType);
    }
}

}  // namespace

// Kinds 1 to 4 map to records 0 to 3, so kind 3 gives contactStates[2]. Any other kind gets the
// first record, so the index stays within the array.
FamilyAStateRecord* CharacterVariantB::GetContactState(CharacterVariantB* carrier, int32_t kind) {
    return &carrier->contactStates[kind >= 1 && kind <= 4 ? kind - 1 : 0];
}

// Sends the ground rays for the next contact update. The single query object must be free, so no
// new batch starts before CollectContactProbes has released the last one. False means that nothing
// was launched, either for that reason or because the submit was refused.
bool CharacterVariantB::LaunchContactProbes(CharacterVariantB* carrier) {
    CarrierContactQuery* probe = carrier->contactQuery;
    if (probe == nullptr || probe->state != CarrierContactQuery::State::Free) return false;
    float dt = GetFrameDeltaTime();
    if (dt == 0.0f) dt = kFallbackStep;
    Vec4 velocity{};
    carrier->GetVelocity(&velocity);
    // The velocity is turned from the carrier's frame into the world and scaled to one frame of
    // travel. At 3 units per second and a frame of 1/30 second the rays stand 0.1 ahead of the
    // contact points.
    Vec4 displacement = Transform::Rotate(&carrier->transform, velocity) * dt;
    // Without this a climbing or falling carrier would shift the height of its rays.
    displacement.y = 0.0f;
    // With a type-X occupant each contact point is probed on its own; else one probe serves all.
    const bool each = GetOccupantOfTypeX(carrier, 2) != nullptr;
    const int32_t rays = each ? kContactCount : 1;
    for (int32_t i = 0; i < rays; ++i) {
        const Vec4 point = each ? Transform::TransformPoint(&carrier->transform, kContactOffsets[i])
                                : carrier->transform.position;
        // The ray is vertical: for a point at height 2 it runs from 2.5 down to 0.5.
        probe->starts[i] = displacement + point + Vec4{0.0f, kProbeUp, 0.0f, 0.0f};
        probe->ends[i] = displacement + point - Vec4{0.0f, kProbeDown, 0.0f, 0.0f};
    }
    probe->owner = carrier->GetHandle();
    // With four rays the index is only a starting value; CollectContactProbes sets it for each ray
    // before the callbacks read it.
    probe->contactIndex = each ? 0 : CarrierContactQuery::kAllContacts;
    if (!CarrierContactQuery::Submit(probe, rays, kProbeRadius, kGroundMask)) return false;
    GetCounts().probesLaunched.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Hands finished rays to the two callbacks and frees the query. While the answer is not ready it
// returns and the query stays in use, so the contact states keep their last points until a later
// frame.
void CharacterVariantB::CollectContactProbes(CharacterVariantB* carrier) {
    CarrierContactQuery* probe = carrier->contactQuery;
    if (probe == nullptr || probe->state == CarrierContactQuery::State::Free) return;
    CarrierContactQuery::Poll(probe);
    if (probe->state != CarrierContactQuery::State::Ready) return;
    // One ray serves all four states; four rays serve one state each.
    const bool all = probe->contactIndex == CarrierContactQuery::kAllContacts;
    const EntityHandle owner = probe->owner;
    for (int32_t ray = 0; ray < probe->rayCount; ++ray) {
        const int32_t index = all ? CarrierContactQuery::kAllContacts : ray;
        const ProbeHit* hit = CarrierContactQuery::Hit(probe, ray);
        // The callbacks learn which state to write, and whose it is, from the query itself, so
        // both fields are set before each pair of calls.
        probe->contactIndex = index;
        probe->owner = owner;
        // A hit is stored first and then reported as done with 1. A miss skips the first call and
        // is reported with 0, which takes the state's point away.
        if (hit != nullptr) OnContactHit(hit, probe, 0);
        OnContactDone(hit != nullptr ? 1 : 0, probe, 0);
    }
    // Only now can LaunchContactProbes use the query again, which Update does at the end of the
    // same frame.
    CarrierContactQuery::Release(probe);
}

void CharacterVariantB::OnContactHit(const ProbeHit* hit, const CarrierContactQuery* query, int32_t /*b*/) {
    CharacterVariantB* carrier = LiveOwner(query);
    if (hit == nullptr || carrier == nullptr) return;
    if (query->contactIndex == CarrierContactQuery::kAllContacts) {
        for (FamilyAStateRecord& state : carrier->contactStates) TakeHit(&state, hit);
        GetCounts().contactHits.fetch_add(kContactCount, std::memory_order_relaxed);
        return;
    }
    // The mask keeps the index within the four states.
    TakeHit(&carrier->contactStates[query->contactIndex & 3], hit);
    GetCounts().contactHits.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::OnContactDone(int32_t result, const CarrierContactQuery* query, int32_t /*b*/) {
    CharacterVariantB* carrier = LiveOwner(query);
    if (carrier == nullptr) return;
    if (query->contactIndex == CarrierContactQuery::kAllContacts) {
        for (FamilyAStateRecord& state : carrier->contactStates) TakeDone(&state, result);
        return;
    }
    TakeDone(&carrier->contactStates[query->contactIndex & 3], result);
}

// The length of the velocity as a share of the reference speed, held between 0 and 1: half that
// speed gives 0.5, twice gives 1.
float CharacterVariantB::GetVelocityRatio(const CharacterVariantB* carrier) {
    Vec4 velocity{};
    carrier->GetVelocity(&velocity);
    const float ratio = Length3(velocity) / kVelocityRatioSpeed;
    // Written as a negated comparison so that a NaN ratio also ends up as 0.
    if (!(ratio > 0.0f)) return 0.0f;
    return ratio > 1.0f ? 1.0f : ratio;
}

// Keeps the motion flag in step with whether the world holds the carrier. The state index
// remembers what was last set, so the flag is written only when the answer changes and not on each
// frame.
void CharacterVariantB::UpdateMotionChannelFlag(CharacterVariantB* carrier) {
    if (IsWorldHeld(carrier)) {
        if (carrier->stateIndex != 1) Entity::SetMotionFlags(carrier, kWorldHeldFlag, true);
        carrier->stateIndex = 1;
        return;
    }
    if (carrier->stateIndex == 0) return;
    Entity::SetMotionFlags(carrier, kWorldHeldFlag, false);
    carrier->stateIndex = 0;
}

// Runs one frame of the carrier. Seating and the last probes' results come first, then riders,
// policies, gait and motion input, then the character's own update; the move target, the frame's
// answer and the new probes follow it. Several steps read what an earlier one has written, so the
// order matters.
void CharacterVariantB::Update() {
    // The seating a rider asked for since the last frame, before anything reads the slots.
    ApplyPendingOccupant(this);
    PlaceHeldEntity(this);
    Vec4 velocity{};
    GetVelocity(&velocity);
    currentSpeed = Length3(velocity);
    // Rays launched at the end of one frame are read here in the next frame at the earliest. The
    // lead given to them at launch makes up for that delay.
    CollectContactProbes(this);
    if (IsPlayerSteeringTarget(this)) {
        WorldEntity* driver = GetOccupantOfTypeX(this, 0);
        // Slot 0 decides where the carrier is placed and slot 1 stands in when it is empty. With
        // both empty the carrier stays put, yet the occupant link is still notified.
        if (driver == nullptr) driver = GetOccupantOfTypeX(this, 1);
        if (driver != nullptr) PlaceAtTransform(driver->transform, 1.0f, 1, 1);
        if (occupantLink != nullptr) OccupantLink::NotifyPrimaryChanged(occupantLink);
    }
    lastSteerValue = ProbeGroundHeight(this);
    ListScriptId(this);
    // Counts down one per frame and stops at 0, so a value of 2 lasts for two frames.
    if (pendingAlignKind != 0) --pendingAlignKind;
    SetRiderBlend(this);
    TellPolicies(this);
    StepNamedTimes(this);
    KeepRidersAboard(this);
    StepGaitTest(this);
    UpdateRiderChannel(this);
    UpdateGaitTableSelect(this);
    // The table choice has just been updated, so the gait is picked with this frame's choice. With
    // no clip requested or the table out of date a pick is made at once; otherwise the narrower
    // test decides.
    if (requestedGaitClip == 0 || !IsGaitTableCurrent(this))
        SelectGait(this, false);
    else
        CheckGaitReapply(this);
    if (CharacterComponent16* component = Character::GetComponent16(this))
        CharacterComponent16::Update(component);
    if (motionObject != nullptr) {
        CarrierMotionObject::TakeInput(motionObject);
        ++motionObject->steps;
    }
    ForwardInteraction();
    ClearSuspendWhenFar(this);
    UpdateMotionChannelFlag(this);
    if (cuePlayer != nullptr) CuePlayer::UpdateSituational(cuePlayer);
    // Whether anything of the scene lies around the carrier.
    if (SpatialScene::OverlapsSphere(transform.position, kAreaRadius, kAreaFilter, this))
        carrierFlags |= kReadyFlag;
    else
        carrierFlags &= ~kReadyFlag;
    ApplyVisibility(this);
    Character::Update();
    // Called even when an occupancy policy exists, whose answer then replaces this one, so the
    // projection itself is not skipped.
    const bool projected = ProjectMoveTarget(this);
    const bool answer = occupancyPolicy != nullptr ? CarrierPolicy::Finish(occupancyPolicy) : projected;
    updateAnswer = answer ? 1 : 0;
    if (answer) GetMotionCounts().updateAnswers.fetch_add(1, std::memory_order_relaxed);
    // Last of the probe steps, so the rays start from the position that this frame's update has
    // left.
    LaunchContactProbes(this);
    GetCounts().updates.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantB::ForwardInteraction() {
    if (Entity::GetMotionMode(this) != kInteractionMotionMode) return;
    MotionModeServer* server = MotionModeServer::Find(this);
    // The entity's mode and the server's own mode must both be the interaction mode; if they
    // disagree, no heading is passed on.
    if (server == nullptr || server->mode != kInteractionMotionMode) return;
    Vec4 forward = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    forward.y = 0.0f;
    forward.w = 0.0f;
    const float length = Length3(forward);
    // Facing (nearly) straight up or down it has no flat forward worth handing on.
    if (length <= kMinFlatForward) return;
    // The flat part is brought to unit length: a forward of (0, 0.8, 0.6) has a flat length of 0.6
    // and is handed on as (0, 0, 1). Only a heading the server takes is counted.
    if (MotionModeServer::TakeHeading(server, forward * (1.0f / length)))
        GetMotionCounts().interactionForwards.fetch_add(1, std::memory_order_relaxed);
}
