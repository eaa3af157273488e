/*
 * Registers five graph node types during static initialisation and implements how they place a
 * rider on a carrier. Activation stores a handle to the carrier, found either by the name in the
 * parameters or through the owner's ride component. Later calls resolve that handle again and copy
 * the carrier's transform, or the reference point of seat 0 or 1, into a graph output. When no
 * carrier resolves, the output is left as it was. The ride component is shared by the nodes of one
 * owner and supplies the seat, the dismount state and the held request.
 */
#include "components/seat_nodes.h"

#include <cstring>

#include "character/character_fwd.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/core/name_hash_append.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/registered_class.h"

namespace {

template <typename Node>
void* BuildNode(void* /*argument*/, void* place) {
    // The node is built in the caller's memory when a place is given, which must then hold
    // sizeof(Node) bytes at the node's alignment; otherwise a new aligned block is taken.
    void* block = place != nullptr ? place : MemAllocAligned(sizeof(Node), GraphNode::kAlignment);
    if (block == nullptr) return nullptr;
    // Clearing has to precede construction: done afterwards it would wipe the virtual table
    // pointer and the members' default values.
    std::memset(block, 0, sizeof(Node));
    return new (block) Node();
}

// The parent is given twice, as a type and as a hash, and the two have to agree.
template <typename Node, typename Parent>
void FileNode(uint64_t parentHash) {
    FiledDescriptor<Node, Parent>({Node::kTypeHash, parentHash, &BuildNode<Node>, sizeof(Node)});
}

// Filed from start-up: the five seat node types under the graph node base and the seat node.
const bool kSeatNodesFiled = [] {
    // SeatNode is filed ahead of the three types that name its hash as their parent. The lambda's
    // result carries nothing; it lets the filing run as an initialiser.
    FileNode<SeatNode, GraphNode>(kGraphNodeTypeHash);
    FileNode<SeatNodeB, SeatNode>(SeatNode::kTypeHash);
    FileNode<SeatNodeC, SeatNode>(SeatNode::kTypeHash);
    FileNode<RiderSeatNode, SeatNode>(SeatNode::kTypeHash);
    FileNode<SeatPointsNode, GraphNode>(kGraphNodeTypeHash);
    return true;
}();

// The component is looked up by slot number on each call, and the cast relies on that slot holding
// a CharacterComponent15. Callers test for null before they read the seat or the carrier.
CharacterComponent15* RideOf(const WorldEntity* owner) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(owner));
    return character != nullptr ? static_cast<CharacterComponent15*>(
                                      Character::GetComponentOfOwner(character, CharacterComponent15::kSlot))
                                : nullptr;
}

// The normalised time of the carrier graph's node of that name; false without one.
bool CarrierNodeTime(const WorldEntity* carrier, uint64_t name, float* out) {
    AnimationComponent* animation = carrier != nullptr ? Entity::GetAnimationComponent(carrier) : nullptr;
    const AnimState* state = AnimGraph::GetActiveState(AnimationComponent::GetGraph(animation));
    // Only the active state is compared, so a carrier playing another state answers false and *out
    // keeps its value.
    if (state == nullptr || state->nameHash != name) return false;
    *out = state->normalisedTime;
    return true;
}

void GiveRidingKey(const WorldEntity* owner, const CharacterVariantB* ridden) {
    // A key of 0 counts as none: the rider's attach record then keeps the key and flag it already
    // had.
    if (ridden == nullptr || ridden->ridingKey == 0) return;
    AttachRecord* record = Entity::GetAttachRecord(owner);
    if (record == nullptr) return;
    // The carrier's key is the starting value and the suffix is hashed on from it, so the rider's
    // key is derived without the carrier's name string.
    record->ridingKey = ContinueNameHash(ridden->ridingKey, CharacterComponent15::kRidingSuffix);
    record->ridingFlag = ridden->ridingFlag;
}

}  // namespace

// ---- the base seat node ----

CharacterComponent15* SeatNode::RideOfOwner() const {
    return RideOf(GetOwner(this));
}

void SeatNode::OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) {
    GraphNode::Activate(this, result, params, a);
    // The base activation reports through result, so it has to run first. A code of 1 or more, or
    // null parameters, leaves carrier and seatMode unchanged.
    if (result->code >= 1 || params == nullptr) return;
    EntityHandle::FromEntity(&carrier, CharacterVariantB::FindByNameHash(params->carrierName));
    // Values 0 and 1 pick that seat and any other, such as 5, becomes the carrier transform mode,
    // so a mode set here reaches GetReferencePoint only as 0 or 1.
    seatMode = params->seatValue == 0 ? 0 : params->seatValue == 1 ? 1 : kCarrierTransformMode;
}

bool SeatNode::GetTarget(Transform* out) const {
    // The handle is resolved on each call, so a carrier that has gone is noticed here instead of
    // being reached through an old pointer.
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr) return false;
    *out = seatMode == kCarrierTransformMode ? ridden->transform
                                             : CharacterVariantB::GetReferencePoint(ridden, seatMode);
    return true;
}

void SeatNode::ApplyToOutput(GraphOutput* target) const {
    // GetTarget's answer is dropped on purpose of the output: without a carrier its transform
    // simply stays.
    if (target != nullptr) GetTarget(&target->transform);
}

void SeatNode::ApplyToOwnOutput() {
    if (GraphOutput* own = GetOutput(this)) GetTarget(&own->transform);
}

// The rider counts as seated only if it occupies seat 0 or 1 of the stored carrier. A carrier that
// no longer resolves counts as not seated, so the close mode is set then too.
void SeatNode::OnRiderLeft() {
    WorldEntity* rider = GetOwner(this);
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    const bool seated = ridden != nullptr && (CharacterVariantB::GetOccupantOfTypeY(ridden, 0) == rider ||
                                              CharacterVariantB::GetOccupantOfTypeY(ridden, 1) == rider);
    if (!seated && rider != nullptr) Entity::SetCloseMode(rider, 1);
}

void SeatNode::ReleaseHeld() {
    if (CharacterComponent15* ride = RideOfOwner()) ObjectLink::Release(&ride->heldRequest);
}

int32_t SeatNode::GetSeatOfOwner() const {
    const CharacterComponent15* ride = RideOfOwner();
    // Seat 0 is also the answer for an owner without a ride component, so a caller that must tell
    // the two apart has to ask RideOfOwner.
    return ride != nullptr ? ride->GetSeat() : 0;
}

void* SeatNode::ExitStep() {
    auto* owner = Character::CastAny(GetOwner(this));
    CharacterComponent15* ride = RideOfOwner();
    if (owner == nullptr || ride == nullptr || !ride->IsDismounting()) return nullptr;
    auto* source = CharacterVariantB::CastAny(ride->GetCarrier());
    // When the current carrier is gone or of another type, the one before it supplies the exit.
    if (source == nullptr) source = CharacterVariantB::CastAny(ride->GetPreviousCarrier());
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner));
    const AnimState* active = AnimGraph::GetActiveState(graph);
    CarrierSeatController* exit = CharacterVariantB::GetControlInterface(source);
    if (active == nullptr || exit == nullptr) return nullptr;
    // The target is written together with the state it belongs to, and only while a dismount
    // action is active. The notice to the carrier below goes out in either case.
    if (CharacterComponent15::IsDismountAction(active->nameHash)) {
        graph->activeTarget = exit->GetExitTransform(owner, ride->GetSeat() == 1);
        graph->activeTargetState = active->nameHash;
    }
    exit->NotifyExit(owner, 0);
    return nullptr;
}

// ---- the node that follows the rider's own seat ----

void RiderSeatNode::OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) {
    // This calls the graph node's activation directly and bypasses SeatNode::OnActivate, so the
    // carrier comes from the ride component rather than from a name in the parameters, and
    // seatMode is not set.
    GraphNode::Activate(this, result, params, a);
    if (result->code >= 1) return;
    const WorldEntity* owner = GetOwner(this);
    if (Character::CastAny(const_cast<WorldEntity*>(owner)) == nullptr) {
        *result = GraphNodeResult{kNotACharacter, nullptr};
        return;
    }
    const CharacterComponent15* ride = RideOf(owner);
    const auto* ridden = ride != nullptr ? CharacterVariantB::CastAny(ride->GetCarrier()) : nullptr;
    EntityHandle::FromEntity(&carrier, ridden);
    seat = ride != nullptr ? ride->GetSeat() : 0;
    if (ridden == nullptr) return;
    // Apply measures height changes from this value; without it the first height output would move
    // by the carrier's whole height.
    carrierHeight = ridden->transform.position.y;
    GiveRidingKey(owner, ridden);
}

void RiderSeatNode::Apply(GraphOutput* target) {
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr || target == nullptr) return;
    // Progress keeps its former value when the carrier is not in the progress node; RefreshKey
    // sets it to 0 instead.
    CarrierNodeTime(ridden, kProgressNode, &target->progress);
    if (target->name == kHeightOutput) {
        // An inactive output returns before carrierHeight is renewed, so the carrier's movement in
        // the meantime is added at the next active call.
        if (!GraphOutput::IsActive(target)) return;
        const float height = ridden->transform.position.y;
        // Only the change is added: a carrier at 2.0 on activation and 2.3 now lifts the output by
        // 0.3, and the next call measures from 2.3.
        target->transform.position.y += height - carrierHeight;
        carrierHeight = height;
        return;
    }
    target->transform = CharacterVariantB::GetReferencePoint(ridden, seat);
}

void RiderSeatNode::RefreshKey(GraphOutput* target) {
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr) return;
    // The key is renewed before the output is tested, so a call with a null target still refreshes
    // the rider's attach record.
    GiveRidingKey(GetOwner(this), ridden);
    if (target == nullptr) return;
    float progress = 0.0f;
    CarrierNodeTime(ridden, kProgressNode, &progress);
    target->progress = progress;
    target->transform = CharacterVariantB::GetReferencePoint(ridden, seat);
}

void RiderSeatNode::GetSeatTransform(Transform* out, uint8_t* set) const {
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr) return;
    *out = CharacterVariantB::GetReferencePoint(ridden, seat);
    // The flag is raised but not cleared here, so a caller must zero it first to recognise a
    // missing carrier.
    if (set != nullptr) *set = 1;
}

// ---- the node that spreads both seat points ----

void SeatPointsNode::OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a) {
    GraphNode::Activate(this, result, params, a);
    if (result->code >= 1) return;
    const CharacterComponent15* ride = RideOf(GetOwner(this));
    EntityHandle::FromEntity(&carrier, ride != nullptr ? ride->GetCarrier() : nullptr);
}

void SeatPointsNode::Apply(GraphOutput* target) {
    CharacterComponent15* ride = RideOf(GetOwner(this));
    if (ride == nullptr) return;
    // A handle that no longer resolves is taken again from the ride component, so a carrier gained
    // after activation is found.
    if (carrier.Resolve() == nullptr) EntityHandle::FromEntity(&carrier, ride->GetCarrier());
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    if (ridden == nullptr) return;
    CharacterComponent15::SeatPoints points{CharacterVariantB::GetReferencePoint(ridden, 0),
                                            CharacterVariantB::GetReferencePoint(ridden, 1), 0.0f};
    const RideTuning* tuning = ride->GetTuning();
    points.followWeight = tuning != nullptr ? tuning->followWeight : 0.0f;
    // The visitor receives the address of a local, so the points are valid only during this walk.
    AnimGraph::VisitNodes(AnimationComponent::GetGraph(Entity::GetAnimationComponent(GetOwner(this))),
                          &CharacterComponent15::VisitSeatPoint, &points);
    if (target != nullptr) target->transform = CharacterVariantB::GetReferencePoint(ridden, ride->GetSeat());
}
