// The ride component's seats: mounting a carrier, switching to its other seat, dismounting,
// and the seat points that place the rider.

#include <cmath>

#include "character/character_fwd.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_reads.h"
#include "engine/actors/ride_object.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/motion/entity_placement.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"

namespace {

// Seat 0's mount and dismount actions are the side's name with this text after it.
constexpr const char* kSeatZeroSuffix = "_front";
constexpr uint64_t kLeaveName = HashName64("ride_leave");
// Compared with a squared length, so it stands for a distance of 0.001.
constexpr float kTinyLengthSq = 1.0e-6f;
const Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kSideAxis{1.0f, 0.0f, 0.0f, 0.0f};

void SetSeatOneByte(const WorldEntity* rider, bool seatOne) {
    if (AttachRecord* record = Entity::GetAttachRecord(rider)) record->seatOne = seatOne ? 1 : 0;
}

void ApplyLayerBlend(const WorldEntity* rider, float blend, uint8_t mode) {
    LayerStack* stack = Entity::GetLayerStack(rider);
    if (stack == nullptr) return;
    LayerRecord record;
    record.blends[0] = blend;
    record.blends[1] = blend;
    record.modes[0] = mode;
    record.modes[1] = mode;
    LayerStack::ApplyControllerState(stack, record);
}

void RequestRideState(AnimGraph* graph, uint64_t state, float blend, uint8_t mode, const Transform& target) {
    CharacterComponent15::RequestStateAt(graph, state, blend, blend, mode, target);
}

}  // namespace

// The one entry for getting on, changing seats and getting off. A null carrier ends the ride, the
// carrier already held leads to a seat switch, and a different one is mounted after the old one is
// given up. The rider is placed first, before it is known which of these applies.
void CharacterComponent15::SetCarrier(CharacterVariantB* newCarrier, bool seatFlag, bool immediate, bool warp,
                                      RideSide side) {
    flags2 &= ~kSwitchingSeat;
    const int32_t s = seatFlag ? 1 : 0;
    if (newCarrier != nullptr) {
        Transform anchor;
        CharacterVariantB::GetSeatAnchor(newCarrier, &anchor, s);
        // Three placements: a warp, or an immediate mount above the level limit, goes to the
        // target combined with the carrier's anchor offset; a plain animated mount goes to the
        // seat anchor; a plain immediate one is not placed here, and Mount applies the seat points
        // instead.
        if (warp || (immediate && Engine::GetGlobalLevel(0) > kGlobalLevelLimit)) {
            Transform target = anchor;
            if (!immediate) {
                uint64_t name = 0;
                CharacterVariantB::SlotNameHash(&name, s,
                                                CharacterVariantB::GetWarpSide(newCarrier, Owner(), s) != 1);
                // The search may fail, and the target is then set back to the anchor so that the
                // rider still ends up at the carrier.
                if (!SurfacePoints::FindNearest(name, anchor.position, &target)) {
                    LogWarning("ride: no surface point for seat %d of the carrier; the seat anchor is used",
                               s);
                    target = anchor;
                }
            }
            Transform offset;
            Entity::GetAnchorOffset(newCarrier, &offset);
            Transform placed;
            Transform::Multiply(&placed, &target, &offset);
            Entity::PlaceAt(entity, placed);
        } else if (!immediate) {
            Entity::PlaceAt(entity, anchor);
        }
    }
    if (WorldEntity* held = carrier.Resolve()) {
        if (held == newCarrier) {
            if (s == seat || Entity::IsInBlockingState(entity)) return;
            // A switch that can't start now is stored with its seat and immediate flag; SwitchSeat
            // clears the pending mark when it runs.
            if (CanSwitchSeatNow())
                SwitchSeat(s, immediate, false);
            else
                pendingSwitch = {1, static_cast<uint8_t>(immediate ? 1 : 0), s};
            return;
        }
        // seat still holds the place on the old carrier, so this must come before seat is
        // overwritten below.
        CharacterVariantB::ReleaseOccupant(CharacterVariantB::CastAny(held), nullptr, seat, false);
        carrier.Clear();
    }
    if (carrier.Resolve() != nullptr) return;
    if (newCarrier == nullptr) {
        seat = s;
        return;
    }
    // Mount reads both carrier and seat, so they are set before it is called.
    EntityHandle::FromEntity(&carrier, newCarrier);
    seat = s;
    Mount(immediate, warp, side);
}

// Seats the rider on the carrier already stored in carrier. An immediate mount plays no action and
// applies the seat points now; otherwise a mount action is requested toward the seat.
void CharacterComponent15::Mount(bool immediate, bool warped, RideSide side) {
    flags |= kRidingLayersUp;
    rideAction = 0;
    auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr) return;
    // The check keeps a rider that still has its RideObject from getting a second one.
    if (RideObject::Find(entity) == nullptr) RideObject::Spawn(entity);
    CharacterVariantB::ReleaseOccupant(ridden, entity, seat, false);
    if (immediate) {
        ApplyLayerBlend(entity, 0.0f, 0);
        ApplySeatPoints();
    } else {
        uint64_t action = 0;
        ChooseMountAction(&action, ridden, Owner(), side);
        // The seat points must be fresh here, because one of them is the target of the request
        // below.
        ComputeSeatPoints();
        AnimGraph* graph = OwnerGraph();
        AnimGraph::ResetLayers(graph, 255);
        SetSeatOneByte(entity, seat == 1);
        const RideActionEntry* entry = FindActionEntry(action);
        // A warped rider is already in place and blends in 0; otherwise the action's own entry
        // decides, and kPerformBlendIn serves actions without one.
        const float blend = warped ? 0.0f : entry != nullptr ? entry->mountBlend : kPerformBlendIn;
        RequestRideState(graph, action, blend, 2, seat == 1 ? seatPoint1 : seatPoint0);
        // CanUseHands refuses while this flag is up, so the passenger doesn't reach out during the
        // mount.
        flags |= kReapplySeatPoints;
        mountTime = NowOf(entity);
        mountFrame = CurrentFrame();
        ApplyLayerBlend(entity, blend, 2);
    }
    PlaceCarrierRequest();
    RefreshRide(Owner());
    if (seat == 0) SetAlertVariant(false);
}

// A given side wins. Otherwise the rider's offset is measured along the carrier's local x axis:
// with an unturned carrier at the origin, a rider at x = 2 gives 2 and mounts from the right,
// while x = -2 or exactly 0 gives left. A missing carrier or rider also gives left.
uint64_t* CharacterComponent15::ChooseMountAction(uint64_t* out, const CharacterVariantB* from,
                                                  const Character* rider, RideSide side) const {
    bool right = false;
    if (side.given != 0) {
        right = side.kind != 1;
    } else if (from != nullptr && rider != nullptr) {
        const Vec4 axis = Transform::Rotate(&from->transform, kSideAxis);
        right = Dot3(axis, rider->transform.position - from->transform.position) > 0.0f;
    }
    *out = right ? kMountRight : kMountLeft;
    if (seat == 0) *out = ContinueNameHash(*out, kSeatZeroSuffix);
    return out;
}

// An immediate switch changes seat at once. An animated one leaves seat at the old value and
// raises kSwitchingSeat, so code that reads seat in the meantime must check that flag, as
// ApplySeatPoints does.
void CharacterComponent15::SwitchSeat(int32_t newSeat, bool immediate, bool fromPending) {
    if (LayerStack* stack = Layers()) ResetRidingLayers(stack, kDefaultBlendTime);
    ResetReactionLayer(kDefaultBlendTime);
    ResetFirstParameter(kDefaultBlendTime);
    // The carrier is given the new seat right away, even when the action has yet to play and seat
    // still names the old one.
    CharacterVariantB::ReleaseOccupant(CharacterVariantB::CastAny(carrier.Resolve()), entity, newSeat, false);
    switchFrame = static_cast<uint64_t>(CurrentFrame());
    flags2 = fromPending ? (flags2 | kSwitchFromPending) : (flags2 & ~kSwitchFromPending);
    rideAction = 0;
    const uint64_t action = newSeat == 1                       ? kSwitchToSeatOne
                            : (flags2 & kAlternativeSide) != 0 ? kSwitchToSeatZeroAlt
                                                               : kSwitchToSeatZero;
    if (immediate) {
        switchFrame = 0;
        seat = newSeat;
        pendingSwitch.pending = 0;
        return;
    }
    rideAction = action;
    AnimGraph* graph = OwnerGraph();
    AnimGraph::ResetLayers(graph, 255);
    // seat is still the old one, so the test is turned round: leaving seat 0 sets the byte to 1,
    // for the seat being entered.
    SetSeatOneByte(entity, seat != 1);
    const RideTuning* tuning = GetTuning();
    RequestRideState(graph, action, tuning != nullptr ? tuning->switchBlend : kDefaultBlendTime,
                     tuning != nullptr ? tuning->switchLayer : 0, seat == 1 ? seatPoint0 : seatPoint1);
    mountTime = NowOf(entity);
    flags |= kReapplySeatPoints;
    flags2 |= kSwitchingSeat;
    pendingSwitch.pending = 0;
}

// True means that the exit action was requested. False has two meanings: the request is kept and
// can be tried again, or giveUp has dropped it.
bool CharacterComponent15::StartDismount() {
    auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    auto giveUp = [this] {
        ObjectLink::Release(&heldRequest);
        flags &= ~(kDismountWanted | kDismountWaiting);
        return false;
    };
    if (ridden == nullptr) return giveUp();
    if (seat == 1) {
        // A passenger never plays an exit; it drops its request once the front seat is taken.
        if (IsSwitchingSeat()) return giveUp();
        if (!CharacterVariantB::IsSlotOccupied(ridden, 0)) return false;
        return giveUp();
    }
    // Unlike a passenger, a rider in seat 0 keeps its request through the switch.
    if (IsSwitchingSeat()) return false;
    const int32_t side = CharacterVariantB::ChooseExitSide(ridden, Owner(), seat == 1);
    // Side 2 means no exit for now; the waiting flag goes up and the wanted flag is left alone.
    if (side == 2) {
        flags |= kDismountWaiting;
        return false;
    }
    flags &= ~(kDismountWanted | kDismountWaiting);
    uint64_t action = 0;
    DismountActionForSide(&action, side);
    // Seat 1 has returned above, so the seat-zero suffix fits without a test.
    action = ContinueNameHash(action, kSeatZeroSuffix);
    ComputeSeatPoints();
    SetSeatOneByte(entity, false);
    // The exit action ends where the carrier lets the rider out.
    Transform exitPoint = seat == 1 ? seatPoint1 : seatPoint0;
    if (CarrierSeatController* exit = CharacterVariantB::GetControlInterface(ridden))
        exitPoint = exit->GetExitTransform(Owner(), seat == 1);
    RequestRideState(OwnerGraph(), action, kDismountBlend, 3, exitPoint);
    // The event is stored on the carrier with a time that lies kDismountEventDelay ahead.
    ridden->riderEventRider = EntityHandle::FromEntity(entity);
    ridden->riderEventTime = NowOf(entity) + kDismountEventDelay;
    // This clears carrier, so it follows the steps that need the carrier for the side, the seat
    // points and the exit. ridden stays usable as a local pointer.
    LeaveCarrier(kDismountBlend, 3);
    PlaceCarrierRequest();
    RefreshRide(Owner());
    return true;
}

// An immediate request leaves at once without an exit action. Otherwise it only raises the wanted
// flag and clears a stale waiting flag; true then means that the wish was noted, not that the
// rider is off.
bool CharacterComponent15::RequestDismount(bool immediate) {
    if (carrier.Resolve() == nullptr) return false;
    if (immediate) {
        LeaveCarrier(kImmediateLeaveBlend, 3);
        return true;
    }
    flags &= ~kDismountWaiting;
    flags |= kDismountWanted;
    return true;
}

uint64_t* CharacterComponent15::DismountActionForSide(uint64_t* out, int32_t side) {
    *out = side == 1 ? kDismountSideOne : kDismountOtherSide;
    return out;
}

void CharacterComponent15::LeaveCarrier(float blendTime, uint8_t mode) {
    flags &= ~kDismountWaiting;
    auto* ridden = CharacterVariantB::CastAny(carrier.ResolveAndTouch());
    if (ridden == nullptr) return;
    CharacterVariantB::StopForRider(ridden, kLeaveName, blendTime, mode);
    // Copied before SetCarrier clears carrier; ComputeSeatPoints and SyncCarrierControl rely on it
    // while the exit plays.
    previousCarrier = carrier;
    ResetFirstParameter(-1.0f);
    ResetRidingParameters(kDefaultBlendTime, true);
    // The null carrier takes the path that just stores the seat, and passing seat != 0 keeps the
    // present seat number.
    SetCarrier(nullptr, seat != 0, true, false, RideSide{});
    HandsOffDefault(kDefaultBlendTime);
    HandPoseOff(kDefaultBlendTime);
    Entity::StopMove(ridden, kLeaveStopBlend);
}

void CharacterComponent15::ComputeSeatPoints() {
    auto* source = CharacterVariantB::CastAny(carrier.Resolve());
    // During a dismount carrier is already empty, so the one just left still supplies the points.
    // With neither, the points keep their last values.
    if (source == nullptr) source = CharacterVariantB::CastAny(previousCarrier.Resolve());
    if (source == nullptr) return;
    seatPoint0 = CharacterVariantB::GetReferencePoint(source, 0);
    seatPoint1 = CharacterVariantB::GetReferencePoint(source, 1);
    carrierPoint = source->transform;
}

void CharacterComponent15::ApplySeatPoints() {
    ComputeSeatPoints();
    int32_t s = seat;
    // During a switch seat names the seat being left, so the other one is followed.
    if (IsSwitchingSeat()) s = s == 1 ? 0 : 1;
    AnimGraph* graph = OwnerGraph();
    if (graph == nullptr) return;
    const Transform& point = s == 1 ? seatPoint1 : seatPoint0;
    AnimGraph::SetNodeTransforms(graph, point, &CharacterComponent15::IsSeatFollowNode);
    // The graph's root follows the seat as well, so a graph whose data made no seat nodes still
    // places the rider where the seat is.
    AnimGraph::SetRootTransform(graph, point);
}

// Places the rider at the back seat and turns it toward the front seat by followWeight: 0 keeps
// the back seat's rotation, 1 faces the front seat fully. Height is dropped from the direction, so
// a higher front seat does not tilt the rider.
void CharacterComponent15::SeatBlendTransform(const SeatPoints& points, Transform* out) {
    Vec4 d = points.seatPoint0.position - points.seatPoint1.position;
    d.y = 0.0f;
    d.w = 0.0f;
    const float lengthSq = Dot3(d, d);
    // Seats that coincide on the ground plane give no direction and would divide by zero, so the
    // forward axis stands in.
    d = lengthSq <= kTinyLengthSq ? kForwardAxis : d * (1.0f / std::sqrt(lengthSq));
    const Quat look = Quat::FromForward(d);
    // The back seat's point, turned by the weight toward the front seat; composing it with the
    // seat point again would apply the seat's rotation twice and move the point off the seat.
    out->position = points.seatPoint1.position;
    out->rotation = Quat::Slerp(points.seatPoint1.rotation, look, points.followWeight);
}

// For a node that is neither a seat-follow node nor a seat-switch action, this returns false and
// leaves out untouched. Attached states get the blended transform of the back seat, whatever
// seatOne says; the rest get the plain point of their seat.
bool CharacterComponent15::SeatPointFor(const SeatPoints& points, uint64_t typeKey, uint64_t name,
                                        bool seatOne, Transform* out) {
    if (!IsSeatFollowNode(typeKey) && !IsSeatSwitchAction(typeKey)) return false;
    bool attached = false;
    for (uint64_t state : kSeatAttachedStates) attached = attached || state == name;
    if (attached)
        SeatBlendTransform(points, out);
    else
        *out = seatOne ? points.seatPoint1 : points.seatPoint0;
    return true;
}

// The target is stored with the state it was requested for, so the two stay paired. A null graph
// is ignored.
void CharacterComponent15::RequestStateAt(AnimGraph* graph, uint64_t state, float blendIn, float blendOut,
                                          uint8_t mode, const Transform& target) {
    if (graph == nullptr) return;
    AnimGraph::RequestState(graph, state, blendIn, blendOut, mode);
    graph->activeTarget = target;
    graph->activeTargetState = state;
}

// context must point to a SeatPoints, as the cast is unchecked. Nodes that have no seat keep their
// transform, and the answer is true for them too.
bool CharacterComponent15::VisitSeatPoint(AnimGraph::Node* node, void* context) {
    const auto* points = static_cast<const SeatPoints*>(context);
    SeatPointFor(*points, node->typeKey, node->name, node->seatOne != 0, &node->transform);
    return true;
}
