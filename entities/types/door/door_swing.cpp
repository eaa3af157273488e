// How a swing door opens, closes and swings, measures its angle, and keeps what depends on
// its state in step: the published state byte, the play requests, the side volumes, the
// navigation links, the attached objects, the open and close events and the model's link.

#include <cmath>
#include <string_view>

#include "engine/animation/anim_play_request.h"
#include "engine/animation/anim_player.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/events/script_event.h"
#include "engine/navigation/link_object.h"
#include "engine/platform/session.h"
#include "engine/platform/session_kind.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/side_volume.h"
#include "engine/world/angle_around.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/door_settings.h"
#include "options/team_index.h"

namespace {

// The hinge turns about the first axis; the leaf lies along the second when closed.
const Vec4 kHingeAxis{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kLeafAxis{0.0f, 0.0f, 1.0f, 0.0f};
// Moves the hinge part's pivot most of the way across the leaf for a positive swing.
const Vec4 kPivotOffset{0.0f, 0.0f, 0.9f, 0.0f};
const Vec4 kImpactOffset{0.0f, 1.0f, 0.5f, 0.0f};
constexpr uint64_t kImpactQueryFirst = 0x8ad48bb52a811585;
constexpr uint64_t kImpactQuerySecond = 0x96945f4297c4e06e;
constexpr std::string_view kImpactText = "door_impact";
constexpr float kImpactReferenceSpeed = 4.0f;
constexpr float kClockScale = 4294967296.0f;

// One bit alone is not enough; a hinge counts as moved by physics only with both set.
bool BothFollowBits(uint32_t state) {
    const uint32_t both = kPartFollowBitA | kPartFollowBitB;
    return (state & both) == both;
}

// The disabled bit becomes the inverse of bit 9, and the other interface flags keep their values.
void SetInterfaceBit6FromBit9(PropEntity* prop) {
    const bool bit9 = (prop->interfaceFlags & (1u << 9)) != 0;
    prop->interfaceFlags =
        bit9 ? static_cast<uint16_t>(prop->interfaceFlags & ~PropEntity::kInterfaceDisabledBit)
             : static_cast<uint16_t>(prop->interfaceFlags | PropEntity::kInterfaceDisabledBit);
}

// The network play echo: the animation with the three timing values, to every instance of the
// door's scripts.
void PostNetworkEcho(const WorldEntity* door, uint64_t animation) {
    // Checked before the event is constructed, so this return leaves nothing to destroy.
    if (!IsNetworkedSession()) return;
    ScriptEvent event;
    Event::Construct(&event, SwingDoorEntity::kNetworkEcho);
    Event::AddArg(&event, TypedValue::MakeKey(animation));
    Event::AddArg(&event, TypedValue::MakeFloat(0.0f));
    Event::AddArg(&event, TypedValue::MakeFloat(1.0f));
    Event::AddArg(&event, TypedValue::MakeFloat(0.0f));
    Event::PostToScriptId(&event, door->scriptId, 0, -1);
    Event::Destroy(&event);
}

LinkObject* ResolveLink(uint32_t id) {
    return LinkObject::Of(ObjectId::Resolve(id));
}

// Null when the door has no animation component or no source under the parameter; callers then
// fall back to the named animations.
AnimSource* ClipSource(const WorldEntity* door) {
    AnimationComponent* animation = Entity::GetAnimationComponent(door);
    return animation != nullptr
               ? GetAnimSource(AnimationComponent::FindParameter(animation, SwingDoorEntity::kClipParameter))
               : nullptr;
}

}  // namespace

// The sign of the projection tells the direction of the swing. A hinge without physics reads as 0,
// which callers treat as not positive.
float SwingDoorEntity::GetSwingSpeed() const {
    const BodyPart* hinge = FindHingePart();
    return hinge != nullptr && hinge->physics != nullptr ? Dot3(hinge->physics->angularVelocity, kHingeAxis)
                                                         : 0.0f;
}

// A door with no hinge part or no physics on it counts as animated, since nothing else could move
// it.
bool SwingDoorEntity::IsAnimated() const {
    const BodyPart* hinge = FindHingePart();
    return hinge == nullptr || hinge->physics == nullptr || !BothFollowBits(hinge->physics->partState);
}

// The message carries a pointer to the request, not the record itself, so the request must stay
// alive during the send.
void SwingDoorEntity::SendPlayRequest(const AnimPlayRequest& request) const {
    TypedValue out;
    SendNamedMessage(&out, EntityHandle::FromEntity(GetSystemEntity()), kAnimPlayMessage, GetHandle(),
                     TypedValue::MakePointer(&request, ValueTag::MessageRecord));
}

// Played backwards the timing runs from the end to the start.
void SwingDoorEntity::PlayNamed(uint64_t name, bool backwards) const {
    AnimPlayRequest request;
    AnimPlayRequest::Init(&request, name, kPlayFlags);
    GetAnimBaseTransform(&request.base);
    request.timing[0] = backwards ? 1.0f : 0.0f;
    request.timing[1] = backwards ? 0.0f : 1.0f;
    SendPlayRequest(request);
}

// The name comes from the first source that has one: the caller's animation, the clip of a driven
// door, the sign of the angle, then the initial sides. At angle 0 with initialSideA set and
// initialSideB clear it opens towards positive; side B wins when both are set, and negative is the
// default. The name is returned so that Open can pass it on to the network echo.
uint64_t SwingDoorEntity::PlayOpeningRequest(bool reverse, uint64_t animation) {
    uint64_t name = animation;
    if (name == 0 && animationDriven != 0)
        if (const AnimSource* source = ClipSource(this)) name = source->clip;
    if (name == 0) {
        if (angle > 0.0f)
            name = kOpenTowardsPositive;
        else if (angle < 0.0f)
            name = kOpenTowardsNegative;
        else
            name = initialSideB != 0   ? kOpenTowardsNegative
                   : initialSideA != 0 ? kOpenTowardsPositive
                                       : kOpenTowardsNegative;
    }
    PlayNamed(name, reverse);
    if (animationDriven != 0 && properties != nullptr) properties->Reset(0, 0);
    return name;
}

uint64_t SwingDoorEntity::PlayClosingRequest(bool immediate) {
    // A driven door with a clip only reports the clip: no request is sent and the angle stays as
    // it is, even for an immediate close.
    if (animationDriven != 0)
        if (const AnimSource* source = ClipSource(this)) return source->clip;
    uint64_t name = angle > 0.0f ? kCloseFromPositive : kCloseFromNegative;
    if (immediate) {
        // An immediate close does not wait for the animation to bring the angle back, and the snap
        // animation replaces the one chosen by side.
        angle = 0.0f;
        name = kSnapClosed;
    }
    PlayNamed(name, immediate);
    return name;
}

// The part of opening that does not play anything itself. Open calls it after its play request,
// and BindUser calls it directly when the door follows a bound user.
void SwingDoorEntity::BeginOpening(uint64_t animation, bool reverse) {
    PostNetworkEcho(this, animation);
    // Opening drops both closed-side bits, so either direction is passable while the door is open.
    stateFlags =
        static_cast<uint8_t>((stateFlags & ~(kDoorOpen | kDoorClosedSideA | kDoorClosedSideB)) | kDoorOpen);
    // neverKeepOpen outranks everything. Otherwise the bit is set when forced, in session kinds
    // below 2 or on the authority, and cleared on the remaining machines.
    if (neverKeepOpen != 0) {
        stateFlags &= static_cast<uint8_t>(~(kDoorClosedSideA | kDoorClosedSideB | kDoorKeepOpen));
    } else if (forcedKeepOpen != 0 || Session::GetKind() < 2 || Session::IsAuthority()) {
        stateFlags |= kDoorKeepOpen;
    } else {
        stateFlags &= static_cast<uint8_t>(~kDoorKeepOpen);
    }
    // Published once the open, side and keep-open bits have been settled, so that one state goes
    // out instead of the steps between.
    PublishState(true);
    // Seconds become game time by scaling with 2^32: the default 10.0 adds 42949672960 ticks.
    openUntil = NowOf(this) + static_cast<int64_t>(GetDoorSettings().openHoldTime * kClockScale);
    pathNotificationArmed = reverse ? 0 : 1;
    useLatch = 0;
    interfaceFlags &= static_cast<uint16_t>(~kInterfaceDisabledBit);
    Entity::Wake(this);
}

void SwingDoorEntity::Open(bool reverse, uint64_t animation, bool authority) {
    // A door still counting down its pending ticks just remembers the wish to stay open and plays
    // nothing.
    if (pendingCounter > 0) {
        stateFlags |= kDoorKeepOpen;
        return;
    }
    if (countdown > 0) return;
    // Has to come before BeginOpening, because the close inside it clears the open bit. Unless a
    // driven clip is in charge, that close also zeroes the angle, so the earlier angle no longer
    // steers which side the opening request picks.
    StopSwing(kDefaultSwingLimit, true);
    BeginOpening(PlayOpeningRequest(reverse, animation), reverse);
    uint8_t teamIndex = 0;
    team = *GetTeamConst2(&teamIndex);
    lastUseTime = NowOf(this);
    // With authority the keep-open bit no longer depends on the session, as it did in
    // BeginOpening; neverKeepOpen still wins.
    if (authority) {
        if (neverKeepOpen != 0)
            stateFlags &= static_cast<uint8_t>(~kDoorKeepOpen);
        else
            stateFlags |= kDoorKeepOpen;
    }
}

void SwingDoorEntity::Close(bool immediate, bool reset) {
    // Read before the reset, which changes the partState that IsAnimated looks at.
    const bool animated = IsAnimated();
    // A reset also frees the hinge with a zero limit and ends the swing, so that the door does not
    // carry on from its previous motion.
    if (reset) {
        if (BodyPart* hinge = FindHingePart()) {
            DamageRecord::SetLimit(hinge, 2, 0.0f);
            if (hinge->physics != nullptr) {
                hinge->physics->partState |= kHingeReleasedBit;
                hinge->physics->limitValue = 0.0f;
            }
        }
        swingStarted = 1;
        swinging = 0;
        stateFlags &= static_cast<uint8_t>(~kDoorKeepOpen);
    }
    // Animated doors snap shut even when the caller did not ask for an immediate close.
    const uint64_t name = PlayClosingRequest(animated || immediate);
    PostNetworkEcho(this, name);
    stateFlags &= static_cast<uint8_t>(~kDoorOpen);
    PublishState(true);
}

// The direction is taken from the hinge's speed at this moment and stored in swingPositive, which
// UpdateSwingDirection later compares with the measured side. A speed of zero counts as negative.
void SwingDoorEntity::StartSwing(float limit) {
    swinging = 1;
    const float speed = GetSwingSpeed();
    pathNotificationArmed = 0;
    swingPositive = speed > 0.0f ? 1 : 0;
    SetHingePivots(speed > 0.0f);
    TypedValue out;
    SendNamedMessage(&out, EntityHandle{}, kSwingStartMessage, GetHandle(), TypedValue::MakeKey(kHingeName),
                     TypedValue::MakeFloat(limit));
    PostStimulusNearPlayer(true);
}

// The optional close runs first and without a reset, so the limit given here is the one left on
// the hinge.
void SwingDoorEntity::StopSwing(float limit, bool close) {
    if (close) Close(true, false);
    if (BodyPart* hinge = FindHingePart()) DamageRecord::SetLimit(hinge, 2, limit);
    swinging = 0;
    PostStimulusNearPlayer(false);
}

// Moves the joint's two pivots to suit the swing direction. When the skeleton, the bone, the parts
// or the joint is missing it returns early and leaves the old pivots in place.
void SwingDoorEntity::SetHingePivots(bool positive) {
    const PoseComponent* pose = Entity::GetPoseComponent(this);
    if (pose == nullptr || pose->skeleton == nullptr || physicsParts == nullptr) return;
    const int32_t bone = Skeleton::FindBone(pose->skeleton, positive ? kHingePositiveBone : kHingeName);
    Transform b;
    if (!Skeleton::GetBoneTransform(pose->skeleton, bone, &b)) return;
    const Vec4 offset = positive ? kPivotOffset : Vec4{};
    const int32_t hingeIndex = BodyPartList::FindByName(physicsParts, kHingeName);
    HingeJoint* joint = FindJointOf(physicsParts, hingeIndex);
    if (joint == nullptr) return;
    const Transform& part = physicsParts->parts[hingeIndex].transform;
    const Vec4 point = Transform::Rotate(&b, offset) + b.position;
    // Pivot 0 is expressed in the hinge part's own space, so the world point is made relative to
    // the part and then rotated back.
    HingeConstraint::SetPivot(joint->constraint, Transform::InverseRotate(&part, point - part.position), 0);
    // Pivot 1 is in the second body's space. When the joint has no such body, or its index is past
    // the list, the world position is used as it is.
    Vec4 other = b.position;
    if (joint->second != kNoJointBody && static_cast<int32_t>(joint->second) < physicsParts->count) {
        const Transform& body = physicsParts->parts[joint->second].transform;
        other = Transform::InverseRotate(&body, b.position - body.position);
    }
    HingeConstraint::SetPivot(joint->constraint, other, 1);
}

void SwingDoorEntity::UpdateSwingDirection() {
    const BodyPart* hinge = FindHingePart();
    if (hinge == nullptr) return;
    Transform rest;
    // Only the rotation is filled in, since rest is used to turn directions and not points.
    rest.rotation = restRotation;
    // The signed angle from the rest pose to the leaf about the hinge; its sign is the side the
    // leaf is on now.
    const float g = AngleAround(Transform::Rotate(&hinge->transform, kLeafAxis),
                                Transform::Rotate(&rest, kLeafAxis), Transform::Rotate(&rest, kHingeAxis));
    const bool positive = g > 0.0f;
    // In automatic swing a change of side does not end the motion: the door closes, the pivots
    // move to the new side and the swing goes on in that direction.
    if (AutomaticSwingTest()) {
        if (positive == (swingPositive != 0)) return;
        Close(true, false);
        SetHingePivots(positive);
        swingPositive = positive ? 1 : 0;
        return;
    }
    // Otherwise the swing lasts while the leaf is outside the release angle and still on the side
    // it started from. Coming near the rest pose or passing through it ends the swing below.
    if (!(std::fabs(g) < kReleaseAngle) && positive == (swingPositive != 0)) return;
    const SpawnQueryObject* query = Entity::GetSpawnQuery(this);
    const uint64_t type =
        query != nullptr ? SpawnQueryObject::FindType(query, kImpactQueryFirst, kImpactQuerySecond) : 0;
    // Without a matching type no impact entity is spawned, but the door still stops and closes.
    if (type != 0) {
        SpawnParams params;
        Transform at = transform;
        // The offset is in door axes: for an unrotated door at the origin the impact appears at
        // (0, 1, 0.5).
        at.position = transform.position + Transform::Rotate(&transform, kImpactOffset);
        SpawnParams::ConstructAt(&params, type, nullptr, at);
        SpawnParams::Init(&params);
        WorldEntity* impact = SpawnEntity(&params);
        const float speed = hinge->physics != nullptr ? Length3(hinge->velocity) : 0.0f;
        TypedValue out;
        // The impact strength is relative to a speed of 4: a hinge moving at 2 sends 0.5, and one
        // at 6 sends 1.5, as there is no upper bound.
        SendNamedMessage(&out, EntityHandle{}, kImpactMessage, EntityHandle::FromEntity(impact),
                         TypedValue::MakeInt(static_cast<int32_t>(NameHash32::FromString(kImpactText))),
                         TypedValue::MakeFloat(speed / kImpactReferenceSpeed), TypedValue::MakeInt(0));
    }
    StopSwing(0.0f, true);
    heldByMessage = 0;
}

// A blocked approach forces automatic swing everywhere. Beyond that it applies only on a machine
// without authority in session kind 2 or above, and only if the settings allow it, neither side is
// closed and the door is enabled.
bool SwingDoorEntity::AutomaticSwingTest() const {
    if (approachClear == 0) return true;
    if (Session::GetKind() < 2 || Session::IsAuthority()) return false;
    const DoorSettings& settings = GetDoorSettings();
    if (settings.remoteSwingBlock != 0 || settings.automaticSwing == 0) return false;
    if ((stateFlags & (kDoorClosedSideA | kDoorClosedSideB)) != 0) return false;
    return enabled != 0;
}

void SwingDoorEntity::UpdateLinkMode() {
    ModelComponent* model = Entity::GetModelComponent(this);
    // A door that follows a source copies that source's state. If the source is gone or has no
    // properties, the model keeps the state it had.
    if (followSourceMode != 0) {
        const WorldEntity* source = modeSource.Resolve();
        const PropertyComponent* component =
            source != nullptr ? Entity::GetPropertyComponent(source) : nullptr;
        if (component != nullptr && model != nullptr)
            ModelComponent::SetLinkState(model, component->linkState);
        return;
    }
    int32_t state = 1;
    if (!IsAutomatic()) {
        // userSide picks which closed bit matters: 0 checks side A, 1 checks side B. With userSide
        // 1 and side B closed, a two-way door gets state 1 and any other door gets 2. The
        // remembered side is used here; GetUserSide is not called.
        const bool userPositive = userSide != 0;
        const bool passable = ((stateFlags & kDoorClosedSideA) == 0 && !userPositive) ||
                              ((stateFlags & kDoorClosedSideB) == 0 && userPositive);
        state = passable ? 2 : IsTwoWay() ? 1 : 2;
    }
    if (model != nullptr) ModelComponent::SetLinkState(model, state);
}

void SwingDoorEntity::RecomputePartMask() {
    const PoseComponent* pose = Entity::GetPoseComponent(this);
    if (pose == nullptr || pose->skeleton == nullptr || physicsParts == nullptr) return;
    const int32_t root = Skeleton::FindBone(pose->skeleton, kPartMaskRootBone);
    if (root < 0) return;
    uint64_t mask = 0;
    for (int32_t i = 0; i < physicsParts->count; ++i) {
        const PhysicsBody* body = physicsParts->parts[i].physics;
        if (body == nullptr) continue;
        if ((body->partState & kPartActiveBit) == 0 && !BothFollowBits(body->partState)) continue;
        // Bits count from the root bone: with the root at 5, a part on bone 8 sets bit 3. Bones
        // before the root or more than 63 after it have no bit and are left out.
        const int32_t bit = body->boneIndex - root;
        if (bit >= 0 && bit < 64) mask |= 1ull << bit;
    }
    SetPartMask(mask);
}

void SwingDoorEntity::BindUser(WorldEntity* bound, const NamedRef& record) {
    // With a follow record the door moves along with the user, so no play request is sent; without
    // one it opens in the ordinary way. The table and the handle are stored before OnUserBound is
    // called.
    if (bound != nullptr && NamedRef::IsSet(&record)) {
        NamedRef::Assign(&followTable, record);
        boundUser = bound->GetHandle();
        OnUserBound();
        BeginOpening(kDefaultDoorAnimation, false);
    } else {
        Open(false, kDefaultDoorAnimation, false);
    }
    const DoorHooks& hooks = GetDoorHooks();
    WorldEntity* character =
        bound != nullptr && hooks.castCharacter != nullptr ? hooks.castCharacter(bound) : nullptr;
    if (character == nullptr) return;
    // Runs after the opening, because Open sets team and lastUseTime too and BeginOpening sets
    // openUntil; the character's values have to be the ones that remain.
    team = character->team;
    lastUseTime = NowOf(character);
    if (hooks.activeModuleIndex != nullptr && hooks.activeModuleIndex(character) == kLongStayModule)
        openUntil = NowOf(character) + kLongStay;
}

// A side that is not allowed has a limit of 0: with sideAAllowed clear, 0.5 becomes 0. The clamped
// value also goes into angleCopy.
void SwingDoorEntity::SetAngle(float x) {
    const float upper = sideAAllowed != 0 ? kPositiveAngleLimit : 0.0f;
    const float lower = sideBAllowed != 0 ? kNegativeAngleLimit : 0.0f;
    const float result = x > upper ? upper : std::fmax(x, lower);
    angle = angleCopy = result;
    OnAngleChanged();
    // Makes the next UpdateStep keep this angle and not measure it from the bone; that step then
    // clears the hold.
    angleHold = 1;
}

void SwingDoorEntity::SetSideTracking(bool on) {
    // Sampled while tracking is still off, since GetUserSide would otherwise return the remembered
    // side and not look at the position.
    if (on) userSide = GetUserSide() ? 1 : 0;
    sideTracking = on ? 1 : 0;
}

// The user of the link pair, then the user of the door, then the last live entry of the
// linked entity's handle list, then the bound user.
uint64_t SwingDoorEntity::FindOpener(WorldEntity* linkUser) const {
    if (linkUser != nullptr) return linkUser->scriptId;
    if (const WorldEntity* u = user.Resolve()) return u->scriptId;
    if (const WorldEntity* linked = linkedEntity.Resolve()) {
        const EntityHandleList* list = Entity::GetHandleList(linked);
        const int32_t live = list != nullptr ? EntityHandleList::LiveCount(list) : 0;
        // The live entries come first: the last of them is at live - 1.
        if (live > 0)
            if (const WorldEntity* entry = list->entries[live - 1].Resolve()) return entry->scriptId;
    }
    if (const WorldEntity* b = boundUser.Resolve()) return b->scriptId;
    return 0;
}

void SwingDoorEntity::FrameUpdate() {
    PropEntity::FrameUpdate();
    const BodyPart* hinge = FindHingePart();
    const bool hingeDynamic =
        hinge != nullptr && hinge->physics != nullptr && BothFollowBits(hinge->physics->partState);
    const bool tagged = HasTag(this, kStaysBlockingTag);
    const float magnitude = std::fabs(angle);
    // A hinge under physics or a fully open door does not block. Below that angle a driven door
    // blocks only with the tag. Any other door blocks while nearly closed, and further open only
    // if it is untagged and not held by a message.
    const bool blocking =
        !hingeDynamic && magnitude < kFullOpenAngle &&
        (animationDriven != 0 ? tagged : magnitude < kClosedAngle || (!tagged && heldByMessage == 0));
    // A door that blocks lets go of the entity it was linked with, unless it opens by itself.
    if (blocking && !IsAutomatic()) linkedEntity.Clear();
    Entity::SetBlocking(this, blocking);

    const bool sideA = angle >= kFullOpenAngle;
    // The first condition keeps both sides from being open at once. The volumes are switched only
    // when their state differs, so an unchanged door causes no calls.
    const bool sideB = angle < kFullOpenAngle && angle <= kSideBOpenAngle;
    if (sideVolumeA != nullptr && (sideVolumeA->enabled != 0) != sideA)
        SideVolume::SetEnabled(sideVolumeA, sideA);
    if (sideVolumeB != nullptr && (sideVolumeB->enabled != 0) != sideB)
        SideVolume::SetEnabled(sideVolumeB, sideB);

    LinkObject* link = ResolveLink(navigationLink);
    LinkObject* reverse = NavLink::GetReverse(link);
    WorldEntity* linkUser = NavLink::GetUser(link);
    if (link != nullptr) {
        const void* target = linkUser != nullptr ? linkUser->GetCurrentTarget() : nullptr;
        const bool automatic = IsAutomatic() || tagged;
        // An automatic or tagged door opens its link to everyone. Other doors open a direction
        // only for a link user who is already heading for it, and a closed side or a disabled door
        // shuts that direction in either case.
        const bool forward = enabled != 0 && (stateFlags & kDoorClosedSideA) == 0 &&
                             (automatic || (target != nullptr && target == link));
        const bool backward = enabled != 0 && reverse != nullptr && (stateFlags & kDoorClosedSideB) == 0 &&
                              (automatic || (target != nullptr && target == reverse));
        NavLink::SetEnabled(link, forward);
        NavLink::SetEnabled(reverse, backward);
        if (forward) NavLink::Commit(link);
        if (backward) NavLink::Commit(reverse);
    }

    const uint64_t opener = FindOpener(linkUser);
    const float before = std::fabs(previousAngle);
    // Each event marks a crossing between two frames, not a state, so a door resting beyond the
    // threshold does not repeat it. Opening is reported on leaving the closed range, closing on
    // coming back from beyond the fully open angle.
    if (before < kClosedAngle && kClosedAngle <= magnitude)
        EventQueue::PostNamed(GetGlobalMessageQueue(), kOpeningEvent, TypedValue::MakeKey(scriptId),
                              TypedValue::MakeKey(opener));
    if (before > kFullOpenAngle && kFullOpenAngle >= magnitude)
        EventQueue::PostNamed(GetGlobalMessageQueue(), kClosingEvent, TypedValue::MakeKey(scriptId),
                              TypedValue::MakeKey(opener));
    // Updated after both tests, which need the angle of the frame before.
    previousAngle = angle;
    if (animationPlayer != nullptr)
        for (const uint64_t name : animationNames)
            if (name != 0) AnimPlayer::Apply(animationPlayer, name);
}

void SwingDoorEntity::UpdateStep() {
    // Skipped for the step after SetAngle, so that the bone's old pose does not overwrite the
    // angle just set.
    if (angleHold == 0) {
        const PoseComponent* pose = Entity::GetPoseComponent(this);
        Transform bone;
        if (pose != nullptr && pose->skeleton != nullptr &&
            Skeleton::GetBoneTransform(pose->skeleton, hingeBone, &bone)) {
            // Kept to detect a change of state: the attached objects are updated only when the
            // angle crosses kFullOpenAngle.
            const float old = angle;
            Transform rest;
            rest.rotation = restRotation;
            angle = AngleAround(Transform::Rotate(&bone, kLeafAxis), Transform::Rotate(&rest, kLeafAxis),
                                Transform::Rotate(&rest, kHingeAxis));
            OnAngleChanged();
            const bool closed = std::fabs(angle) < kFullOpenAngle;
            if (closed != (std::fabs(old) < kFullOpenAngle))
                for (uint32_t i = 0; i < attachedCount; ++i) {
                    RegistryObject* object = ObjectRegistry::Find(attachedObjects[i]);
                    if (object == nullptr || object->kind != 0) continue;
                    // The bit is set while the angle is below kFullOpenAngle and cleared at or
                    // beyond it.
                    object->flagByte = closed ? static_cast<uint8_t>(object->flagByte | kAttachedOpenBit)
                                              : static_cast<uint8_t>(object->flagByte & ~kAttachedOpenBit);
                }
        }
    }
    angleHold = 0;
    // Links are refreshed only at rest: not open, swinging, pending, held by a message, crossed by
    // a path or counting down.
    const bool settled = (stateFlags & kDoorOpen) == 0 && swinging == 0 && pendingCounter == 0 &&
                         heldByMessage == 0 && pathCrossing == 0 && countdown == 0;
    if (!HasTag(this, kStaysBlockingTag) &&
        ((IsAnimated() && IsAutomatic()) || hasClosedSide != 0 || animationDriven != 0) && settled) {
        UpdateNavigationLinks();
        SetInterfaceBit6FromBit9(this);
    }
    // Of the two masked bits only kPartFollowBitB is set here. Such a hinge gets motion B if the
    // interface is enabled and its motion check passes, and motion A otherwise.
    if (BodyPart* hinge = FindHingePart(); hinge != nullptr && hinge->physics != nullptr &&
                                           (hinge->physics->partState & 0xc0000) == kPartFollowBitB) {
        if ((interfaceFlags & kInterfaceDisabledBit) == 0 && BodyPart::CheckMotion(hinge))
            PhysicsBody::SetMotionB(hinge->physics);
        else
            PhysicsBody::SetMotionA(hinge->physics);
    }
    // The base step runs last, with the angle and the hinge's motion already updated for this
    // step.
    BodyDriveEntity::UpdateStep();
}
