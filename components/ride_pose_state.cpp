/*
 * Keeps the pose a rider takes toward what it looks at and plays the matching actions on its
 * graph. Reset has to come first, since the record's fields have no initial values. TryStart then
 * picks a state, and Update keeps choosing between front and back from the view direction, or
 * calms the pose while the owner is blocked. Changes made through SetState may have to wait their
 * time, and they tell the ride component when the hands must be set anew.
 */
#include "components/ride_pose_state.h"

#include <cmath>

#include "character/character_fwd.h"
#include "components/character_component15.h"
#include "components/character_reads.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/variant_channel.h"
#include "engine/core/name_hash_append.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "tasks/controller_slots.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr const char* kPoseVariantPrefix = "ride_pose_";
constexpr const char* kPoseFront = "front";
constexpr const char* kPoseBack = "back";

// The owner can go away while the record lives on, so it is resolved at each use and callers
// handle null.
Character* OwnerOf(const RidePoseState* pose) {
    return CastAnyToCharacter(pose->owner.Resolve());
}

// The flattened, normalised vector; false when it has no length.
bool Flatten(Vec4 v, Vec4* out) {
    v.y = 0.0f;
    v.w = 0.0f;
    const float length = Length3(v);
    // Guards the division below; out is left unwritten, so the caller must not read it after a
    // false.
    if (length <= 1.0e-6f) return false;
    *out = v * (1.0f / length);
    return true;
}

// The dot product of the owner's flattened forward with the flattened direction to what it
// looks at; 0 when either has no length.
float ViewDot(const Character* owner) {
    Vec4 view;
    ViewPointOf(owner, &view);
    Vec4 toView;
    Vec4 forward;
    if (!Flatten(view - EntityOf(owner)->transform.position, &toView)) return 0.0f;
    // The character's forward is its local +z (y is height).
    if (!Flatten(Transform::Rotate(&EntityOf(owner)->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f}), &forward))
        return 0.0f;
    return Dot3(toView, forward);
}

// The pose's action on the owner's graph, after the seat-one byte, toward the seat point.
void RequestPoseAction(RidePoseState* pose, Character* owner, uint64_t action) {
    // State 0 has no action name, so returning to it requests nothing.
    if (action == 0) return;
    CharacterComponent15* ride = pose->ride;
    if (AttachRecord* attach = ride != nullptr ? ride->Attach() : Entity::GetAttachRecord(EntityOf(owner)))
        attach->seatOne = ride != nullptr && ride->seat == 1 ? 1 : 0;
    AnimationComponent* animation =
        ride != nullptr ? ride->Animation() : Entity::GetAnimationComponent(EntityOf(owner));
    AnimGraph* graph = animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
    if (graph == nullptr) return;
    Transform seatPoint;
    uint8_t found = 0;
    if (ride != nullptr) ride->GetSeatPoint(&seatPoint, &found);
    // Without a ride component, or when it finds no seat point, the action is aimed at where the
    // owner stands.
    if (found == 0) seatPoint = EntityOf(owner)->transform;
    CharacterComponent15::RequestStateAt(graph, action, CharacterComponent15::kPerformBlendIn,
                                         CharacterComponent15::kPerformBlendIn, 0, seatPoint);
    ++pose->actionRequests;
}

}  // namespace

void RidePoseState::Reset(RidePoseState* pose, const WorldEntity* entity, CharacterComponent15* ride) {
    EntityHandle::FromEntity(&pose->owner, entity);
    pose->state = 0;
    pose->nextChangeTime = kNeverTime;
    pose->force = 0;
    pose->ride = ride;
}

// Hand 0 is free in states 1, 3 and 4, hand 1 in states 2, 3 and 4. UpdateHands makes the same
// choice in its own switch.
void RidePoseState::HoldFlags(int32_t state, uint8_t* hold0, uint8_t* hold1) {
    *hold0 = state == 1 || state == 3 || state == 4 ? 0 : 1;
    *hold1 = state == 2 || state == 3 || state == 4 ? 0 : 1;
}

// These names serve a start from state 0; a change from any other state takes its name from
// ChangeActionName.
uint64_t RidePoseState::EnterActionName(int32_t state) {
    switch (state) {
        case 1:
            return 0xb992f3cb2de5c651;
        case 2:
            return 0xc959c00dde78c232;
        case 3:
            return 0x53c4ecdd6234b2a6;
        case 4:
            return 0x7f0323cb2629dbfb;
        default:
            return 0;
    }
}

uint64_t RidePoseState::ChangeActionName(int32_t state) {
    switch (state) {
        case 1:
        case 2:
            return 0x47e419356395c196;
        case 3:
            return 0x056a88bec38d3b93;
        case 4:
            return 0xdf63fc9fcd41ed9c;
        default:
            return 0;
    }
}

void RidePoseState::ApplyVariant(const RidePoseState* pose, int32_t state) {
    const Character* owner = OwnerOf(pose);
    if (owner == nullptr) return;
    // States 3 and 4 continue the hash of the owner's voice value with the prefix and then "front"
    // or "back", so the variant depends on the owner. Other states share the plain variant.
    const uint64_t name = state != 3 && state != 4
                              ? kPlainVariant
                              : ContinueNameHash(ContinueNameHash(VoiceValueOf(owner), kPoseVariantPrefix),
                                                 state == 3 ? kPoseFront : kPoseBack);
    if (pose->ride != nullptr)
        pose->ride->WriteVariant(name);
    else
        VariantChannel::SetVariant(EntityOf(owner), name);
}

// Returns false when the state is already the wanted one or the change must still wait; nothing is
// altered then.
bool RidePoseState::SetState(RidePoseState* pose, int32_t next) {
    const int32_t old = pose->state;
    if (next == old) return false;
    uint8_t oldHold0 = 0;
    uint8_t oldHold1 = 0;
    HoldFlags(old, &oldHold0, &oldHold1);
    // Only entering 3 or leaving 4 is timed. From 0 to 3 passes at once and sets the next time 360
    // units ahead; 3 to 4 then passes untimed, but 4 back to 3 is refused until that time, and on
    // passing sets it 240 units ahead. Leaving 4 for 0 waits as well.
    if (next == 3 || old == 4) {
        const GameTime now = NowOf(pose->owner.Resolve());
        if (old == 0) {
            pose->nextChangeTime = now + kFirstTurnDelay;
        } else {
            // force skips the wait, yet the next change time is still set.
            if (pose->force == 0 && now < pose->nextChangeTime) return false;
            pose->nextChangeTime = now + kTurnDelay;
        }
    }
    Character* owner = OwnerOf(pose);
    if (owner != nullptr) ApplyVariant(pose, next);
    pose->state = static_cast<uint8_t>(next);
    if (owner != nullptr)
        RequestPoseAction(pose, owner, old == 0 ? EnterActionName(next) : ChangeActionName(next));
    uint8_t hold0 = 0;
    uint8_t hold1 = 0;
    HoldFlags(next, &hold0, &hold1);
    // 3 to 4 leaves both hands free, so the contact needs no second look; 1 to 2 trades one hand
    // for the other and does.
    if (hold0 == oldHold0 && hold1 == oldHold1 && (next == 2) == (old == 2)) return true;
    if (pose->ride != nullptr) pose->ride->flags2 |= CharacterComponent15::kReevaluateHands;
    return true;
}

bool RidePoseState::IsBlocked(const RidePoseState* pose) {
    const Character* owner = OwnerOf(pose);
    if (owner == nullptr) return false;
    if (IsCharacterActionBlocked(owner)) return true;
    uint64_t type = 0;
    if (ControllerSlots* slots = ControllerSlotsOf(owner)) ControllerSlots::GetCurrentType(slots, &type);
    return type == kBlockingController;
}

// Starting works from state 0 only; start false asks for state 0. The result of SetState is not
// passed on, so true does not prove that the state changed.
bool RidePoseState::TryStart(RidePoseState* pose, bool start) {
    if (start && pose->state != 0) return false;
    int32_t next = 0;
    if (start) {
        const Character* owner = OwnerOf(pose);
        if (IsBlocked(pose))
            next = 1;
        else
            next = owner != nullptr && ViewDot(owner) > 0.0f ? 3 : 4;
    }
    SetState(pose, next);
    return true;
}

// Writes the state directly, 4 to 2 and 3 to 1, so no action, variant, wait or hand update follows
// as it would from SetState.
void RidePoseState::Calm(RidePoseState* pose) {
    if (pose->state == 2 || pose->state == 4)
        pose->state = 2;
    else if (pose->state == 1 || pose->state == 3)
        pose->state = 1;
}

// Turns the reach angle into a limit for the dot product: the default 60 degrees gives 0.5, and a
// wider angle gives a smaller cosine.
float RidePoseState::ReachCosine(const RidePoseState* pose) {
    const RideTuning* tuning = IsOwnerLive(pose) && pose->ride != nullptr ? pose->ride->GetTuning() : nullptr;
    return tuning != nullptr ? std::cos(tuning->reachAngle * kDegToRad)
                             : std::cos(kDefaultReachHalfAngle * kDegToRad);
}

void RidePoseState::Update(RidePoseState* pose) {
    Character* owner = OwnerOf(pose);
    if (owner == nullptr || PoseReactionsOf(owner) == 0 || pose->state == 0) return;
    if (IsBlocked(pose)) {
        Calm(pose);
        return;
    }
    const float dot = ViewDot(owner);
    // With a limit of 0.5, a dot of 0.7 asks for the front and -0.7 for the back, while 0.2 is too
    // far to the side and keeps state 3 or 4. States 1 and 2 skip the limit, so a calmed pose
    // turns again once the owner is no longer blocked.
    if (std::fabs(dot) > ReachCosine(pose) || pose->state == 1 || pose->state == 2) {
        if (SetState(pose, dot > 0.0f ? 3 : 4)) return;
    }
    // Reached when the view is to the side, the state already fits or the change must wait; the
    // current state's action is then requested again.
    RequestPoseAction(pose, owner, ChangeActionName(pose->state));
}
