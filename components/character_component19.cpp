/*
 * Takes a character through the use of an object: a request goes to a follow controller, a use
 * point on the object is chosen and claimed, and the current phase decides which graph action is
 * requested. Request and StartBoarding begin the work, Update carries it on frame by frame, and
 * LeaveUse, FinishUse and CancelUse end it. The controller holds the request's target and the
 * parameter block, while useTarget, usePoint and claim describe the chosen point. Update saves the
 * controller's block and the owner's action key while the controller is active, so
 * ApplyParameterAction can restore them later. The event gate, the side override and the counters
 * are shared by all components.
 */
#include "components/character_component19.h"

#include "components/component_frame_work.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"
#include "components/character_component7.h"
#include "components/character_reads.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_query.h"
#include "engine/animation/graph_action.h"
#include "engine/animation/target_params.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/physics_proxy.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/run_summary.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/approach_transform.h"
#include "engine/interaction/use_data.h"
#include "engine/memory/memory.h"
#include "engine/players/play_mode.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/occupant_component.h"

namespace {

// A null entity counts as being of no type, so callers can pass the result of a failed resolve
// straight in.
bool IsOfType(const WorldEntity* entity, uint64_t typeHash) {
    return entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

// The live entity of the handle when it has use data, else null.
WorldEntity* UsableEntity(const EntityHandle& handle) {
    WorldEntity* entity = handle.Resolve();
    return entity != nullptr && Entity::GetUseData(entity) != nullptr ? entity : nullptr;
}

GameTime OwnerNow(const WorldEntity* owner) {
    return NowOf(owner);
}

// Use point choice: the least score a point must beat, the length below which a direction is
// none, the yaw limits of the sides, the blend of the boarding action and the suffixes of the
// derived side keys.
constexpr float kUsePointMinScore = -2.0f;
// Compared with a squared length: 1e-8 is the square of 1e-4, so a vector of length 0.0001 or less
// has no direction.
constexpr float kTinyLengthSq = 1e-8f;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
// In radians, about 149 degrees either way. ClassifySide gives the remaining wedge of roughly 62
// degrees around the -z axis to the third side, and UpdateTurn uses the same value as its wider
// turn limit, so a change here moves both.
constexpr float kSideLimitHigh = 2.6f;
constexpr float kSideLimitLow = -2.6f;
constexpr float kDefaultBlendTime = 0.2f;
constexpr const char* kSideSuffixA = "_entry";
constexpr const char* kSideSuffixB = "_align";
constexpr const char* kSideSuffixC = "_clip";

// Turns in place: the graph's node must have played this share before one starts, and the
// yaw an engaged owner may hold before it turns.
constexpr float kTurnMinTime = 0.2f;
constexpr float kTurnLimitEngaged = 1.2f;
constexpr uint64_t kSideOverrideKeys[3] = {0x24b070ada2041cb0, 0x76aaaa535714d805, 0x9a46ff9baa276602};

// The blends of the actions a use plays, the hold of an alignment, and the keys a use point
// falls back on.
constexpr float kActionBlendIn = 0.25f;
constexpr float kActionBlendOut = 0.3f;
constexpr float kTransitionBlendTime = 0.4f;
// Used, like the blend-in of 0.25, when an aligned use point brings no blend record of its own.
constexpr float kHoldEndTime = 0.5f;
// Serves as full weight, as the end of the clip query's range and as the second sample time in
// PlaceFromClips, so it can't be tuned for one of these alone.
constexpr float kUnit = 1.0f;
constexpr uint64_t kDefaultAlignKey = 0x1f88d440a9ba7e19;
constexpr uint64_t kAlignmentTrack = 0x7866ffc195cfb1e6;
// The graph's states of the phases of a use.
constexpr uint64_t kEnterState = 0x10f09dfce3714f8e;
constexpr uint64_t kPlaceState = 0x0460dcad9060ad5c;
constexpr uint64_t kUseState = 0xe6838b663c709605;
constexpr uint64_t kEntryAction = 0xeb1776ddf832a4cd;
// Objects of this type end a use with the neutral action.
constexpr uint64_t kNeutralActionType = 0xedfbc65f2e40d9d1;
constexpr uint64_t kNeutralAction = 0x028874edbe610815;
// The action-node kind during which the controller holds its flag.
constexpr int32_t kHoldingNodeKind = 29;
// The use events.
constexpr uint64_t kApproachSideEvent = 0xd88d0df91901732d;
constexpr uint64_t kUseStartEvent = 0xf6c474a5a3489098;
constexpr uint64_t kUsePointEvent = 0x9e9b922a4defd751;
constexpr uint64_t kSpecialEntryKey = 0x1b3da3aa2275feb9;
constexpr uint64_t kPlainEntryKey = 0x4be37dafc62bbfa7;
constexpr uint64_t kAlignBlockKey = 0x3e6f44c734914cd4;
constexpr uint64_t kApproachSignalKey = 0xec622be4f4ceb529;
// The event an entry clip carries where its approach anchor lies.
constexpr uint64_t kApproachEventKey = 0x4a2c0e6b1d93f7a5;
// Messages the component takes.
constexpr uint64_t kUseRequestMessage = 0x13d1ee6fce570290;
constexpr uint64_t kGraphMessage = 0x250783950333313a;
constexpr uint64_t kLeaveMessage = 0x837ba8157f063208;
constexpr uint64_t kGraphMessageOwnArg = 0x9425ca7ab237f74e;
constexpr uint64_t kControllerMessageKey = 0xffd1e8f7f0dedbc6;
constexpr uint64_t kStateActionKeys[2] = {0x735e2b0e5301fd3a, 0x735e2a0e5301fb87};
// Actions the parameter action plays again, one mapped to another.
constexpr uint64_t kParameterActionA = 0x23579a6a671a83c1;
constexpr uint64_t kParameterActionB = 0x99fb7f8ac0de7a6a;
constexpr uint64_t kParameterActionMapped = 0x7148e9a92126580e;
// The release states, the collision set of a used object and the approach key.
constexpr uint64_t kReleaseStates[2] = {0x3edb4dd95b50fdd0, 0x71e104df99c5a198};
constexpr uint64_t kUsedObjectShapes = 0xcd4de79bc6c93295;
constexpr uint64_t kApproachKey = 0xbb9fefa456521c13;
// The hands: bones on the object, hand and grip transforms of the owner's pose.
constexpr uint64_t kHandBones[2] = {0x0ce5fba5fe871024, 0xcc8a63afca9fcda2};
constexpr uint64_t kHandTransforms[2] = {0x36e4b80543fcd944, 0x36e4be0543fce376};
constexpr uint64_t kGripTransforms[2] = {0x192f9c55f683de02, 0x192f8e55f683c638};
// The flag word's bits.
constexpr uint64_t kTypeKeyBits[4][2] = {{0x777cf6de483a9a25, 0x100000000000},
                                         {0x8c02c4a7270ab7c8, 0x200000000000},
                                         {0xded4499bd0c54108, 0x400000000000},
                                         {0x983fb5062224ec01, 0x800000000000}};
constexpr uint64_t kUseCodeBits[3] = {0x100000000000000, 0x200000000000000, 0x400000000000000};
// Bits 49 to 53, one per phase, the last for none of the four. They don't overlap the type bits 44
// to 47, the engaged bits 54 and 55 or the use code bits 56 to 58, so GetUseFlags can simply or
// them together.
constexpr uint64_t kPhaseBits[5] = {0x2000000000000, 0x4000000000000, 0x8000000000000, 0x10000000000000,
                                    0x20000000000000};
constexpr uint64_t kEngagedKeyABit = 0x80000000000000;
constexpr uint64_t kEngagedBit = 0x40000000000000;
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};

// The frame from which pending events may go out, shared by all components. It starts at -1, so
// the first request on frame 0 or later moves it.
std::atomic<int64_t> g_useEventGate{-1};

// What the run's use point components did, for its summary.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_usesRequested{0};
std::atomic<uint64_t> g_usesStarted{0};
std::atomic<uint64_t> g_usesFinished{0};

// Loads each counter separately, so while workers are still counting the five numbers may not
// belong to the same instant.
std::string DescribeUsePoints() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_updates.load()) +
           " updates, " + std::to_string(g_usesRequested.load()) + " uses requested, " +
           std::to_string(g_usesStarted.load()) + " started, " + std::to_string(g_usesFinished.load()) +
           " finished";
}

const RunSummary::Registration kUsePointSummary{"use points", &DescribeUsePoints};
// Zero means no override; any other value is compared with the three override keys in ClassifySide
// and applies to all components at once.
std::atomic<uint64_t> g_useSideOverride{0};

// The yaw of v about the height axis, in (-pi, pi].
float YawOf(const Vec4& v) {
    // With x first and z second, yaw 0 points along +z and grows towards +x: (1, 0, 0) gives about
    // 1.57 and (0, 0, -1) about 3.14.
    float yaw = std::fmod(std::atan2(v.x, v.z), kTwoPi);
    if (yaw < -kPi) yaw += kTwoPi;
    if (yaw > kPi) yaw -= kTwoPi;
    return yaw;
}

int64_t FrameOf(const WorldEntity* owner) {
    return static_cast<int64_t>(ClockOf(owner)->frame);
}

// The unit vector of v, or the zero vector when v has no length.
Vec4 Normalised(const Vec4& v) {
    // The zero result works as a "no direction" mark: ChooseUsePoint drops a point whose facing
    // comes back as zero, so it must not be replaced by some default axis.
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kTinyLengthSq) return Vec4{};
    const float r = 1.0f / std::sqrt(lengthSq);
    return Vec4{v.x * r, v.y * r, v.z * r, 0.0f};
}

// Null when the owner is no character; callers test the result before they touch the item mode.
CharacterComponent7* ItemsOf(const WorldEntity* owner) {
    const auto* character = OwnerCharacterOf(owner);
    if (character == nullptr) return nullptr;
    return CharacterComponentTable::GetItemModeComponent(
        dynamic_cast<const CharacterComponentTable*>(EntityOf(character)->componentTable));
}

AnimGraph* GraphOf(const WorldEntity* owner) {
    return AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner));
}

uint64_t AlignKeyOf(const UsePointRecord& record) {
    return record.alignKey != 0 ? record.alignKey : kDefaultAlignKey;
}

// A request on the owner's graph placed at the transform.
TargetParams PlacedParams(const Transform& at, float blend) {
    // SetTarget is handed the address of the transform, and the callers keep that transform alive
    // until their graph request has been made.
    TargetParams params;
    TargetParams::Init(&params);
    TargetParams::SetTarget(&params, &at);
    params.blendIn = blend;
    params.blendOut = blend;
    return params;
}

// The rotation about the height axis that faces along the horizontal part of v.
Quat YawFacing(const Vec4& v) {
    Quat q;
    Quat::FromDirection(&q, Vec4{v.x, 0.0f, v.z, 0.0f}, kUpAxis, Quat::kAboutUp);
    return q;
}

}  // namespace

int64_t UsePointGlobals::GetEventGate() {
    return g_useEventGate.load();
}
void UsePointGlobals::SetSideOverride(uint64_t key) {
    g_useSideOverride.store(key);
}
uint64_t UsePointGlobals::GetSideOverride() {
    return g_useSideOverride.load();
}
// Puts the gate back to -1 but doesn't touch the components, so one whose eventPending is still
// set passes the gate at its next Update.
void UsePointGlobals::Reset() {
    g_useEventGate.store(-1);
    g_useSideOverride.store(0);
    g_attached.store(0);
    g_updates.store(0);
    g_usesRequested.store(0);
    g_usesStarted.store(0);
    g_usesFinished.store(0);
}

CharacterComponent19::~CharacterComponent19() {
    // A claim outlives no component.
    UsePointClaim::TryClaim(&claim, entity, nullptr, -1);
    // The controller was attached with the listener in OnAttach, so it's destroyed first and can't
    // be left holding a freed listener.
    if (controller != nullptr) {
        controller->~TargetFollowController();
        MemFree(controller, sizeof(TargetFollowController));
    }
    if (relay != nullptr) MemFree(relay, sizeof(UseRequestRelay));
    if (listener != nullptr) {
        listener->~UseEventListener();
        MemFree(listener, sizeof(UseEventListener));
    }
}

// Reacts to the put-away event alone, and just for characters, by asking the item component for
// mode 0.
void UseEventListener::OnEvent(WorldEntity* entity, uint64_t event) {
    if (event != kPutAwayEvent || CastToCharacter(entity) == nullptr) return;
    if (CharacterComponent7* items = ItemsOf(entity)) items->RequestMode(0, false, nullptr);
}

// Sends the stored request again as it stands. Unlike RelayRequest it keeps the request's time and
// takes the object id from the caller's object, with 0 for none, instead of from the request's
// target.
void CharacterComponent19::StartRelay(const WorldEntity* object) {
    if (relay == nullptr) return;
    relay->objectId = object != nullptr ? static_cast<uint32_t>(object->id) : 0;
    Request(relay->request);
    relay->startTime = OwnerNow(entity);
}

bool CharacterComponent19::IsIdleOrTargetGone() const {
    return playerA.state == AnimActionPlayer::kEnded || UsableEntity(useTarget) == nullptr;
}

bool CharacterComponent19::IsReadyToPlace() const {
    return UsableEntity(useTarget) != nullptr && playerA.state != AnimActionPlayer::kPlaying &&
           AnimGraph::AcceptsAction(GraphOf(entity));
}

// Playing alone isn't enough: the graph must already be in the state the player's action names, so
// the answer stays false while the graph is still in another state.
bool CharacterComponent19::IsPlayerBOnActiveNode() const {
    const AnimState* active = AnimGraph::GetActiveState(GraphOf(entity));
    return active != nullptr && AnimActionPlayer::IsPlaying(&playerB) && active->nameHash == playerB.action;
}

bool CharacterComponent19::IsAlignPlayerOnActiveNode() const {
    const AnimState* active = AnimGraph::GetActiveState(GraphOf(entity));
    return active != nullptr && AnimActionPlayer::IsPlaying(&alignPlayer) &&
           active->nameHash == alignPlayer.action;
}

uint64_t CharacterComponent19::GetHandleEntityId(const EntityHandle& handle) {
    const WorldEntity* live = handle.Resolve();
    return live != nullptr ? static_cast<uint64_t>(live->id) : 0;
}

CharacterComponent19* CharacterComponent19::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent19));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent19));
    auto* component = new (block) CharacterComponent19();
    OnAttach(component, character);
    return component;
}

// The controller, the listener and the relay are allocated separately and can each be null when
// memory runs out. The component is still handed out by Create, so later code has to test these
// pointers first.
void CharacterComponent19::OnAttach(CharacterComponent19* c, Character* owner) {
    c->entity = EntityOf(owner);
    g_attached.fetch_add(1, std::memory_order_relaxed);
    Transform::InitIdentity(&c->placement);
    c->controller = TargetFollowController::Create();
    void* heard = MemAlloc(sizeof(UseEventListener));
    c->listener = heard != nullptr ? new (heard) UseEventListener() : nullptr;
    if (c->controller != nullptr) c->controller->Attach(EntityOf(owner), c->listener);
    c->pendingKeyA = c->pendingKeyB = c->pendingKeyC = 0;
    // The same value ClassifySide falls back on when it lacks two usable objects to compare.
    c->side = 2;
    HandTarget::Bind(&c->handTargets[0], EntityOf(owner), 0);
    HandTarget::Bind(&c->handTargets[1], EntityOf(owner), 1);
    UseParameterBlock::Init(&c->parameters);
    void* block = MemAlloc(sizeof(UseRequestRelay));
    // A failed allocation leaves the method here, so setup that has to happen in any case belongs
    // above this line.
    if (block == nullptr) return;
    c->relay = new (block) UseRequestRelay{};
    c->relay->objectId = 0;
    UseRequest::Init(&c->relay->request);
    // Marks a relay that hasn't been sent yet; GetRelayTime gives the same value when there is no
    // relay at all.
    c->relay->startTime = kNeverTime;
}

void CharacterComponent19::Relocate(CharacterComponent19* c, ptrdiff_t delta, const void* oldLow,
                                    const void* oldHigh) {
    if (c->controller != nullptr) c->controller->Relocate(delta, oldLow, oldHigh);
    for (HandTarget& hand : c->handTargets) HandTarget::Relocate(&hand, delta, oldLow, oldHigh);
}

bool CharacterComponent19::IsActive() const {
    return controller != nullptr && controller->IsActive();
}

// True when the controller is active and the owner's link handle is live and equal to the
// controller's target. An active use of some other object gives false.
bool CharacterComponent19::HoldsRequest() const {
    if (!IsActive()) return false;
    const auto* owner = OwnerCharacterOf(entity);
    if (owner == nullptr) return false;
    const EntityHandle link = LinkHandleOf(owner);
    EntityHandle target;
    return link.IsLive() && *GetTarget(&target) == link;
}

GameTime CharacterComponent19::GetRelayTime() const {
    return relay != nullptr ? relay->startTime : kNeverTime;
}

void CharacterComponent19::RelayRequest() {
    if (relay == nullptr) return;
    // A time of exactly 0 sets the last byte of the placement query in Request to 1, so a relayed
    // request asks for its placement differently from one with a running time.
    relay->request.time = 0.0f;
    Request(relay->request);
    relay->startTime = OwnerNow(entity);
    const WorldEntity* target = relay->request.target.Resolve();
    relay->objectId = target != nullptr ? static_cast<uint32_t>(target->id) : 0;
}

void CharacterComponent19::SetRelayRequest(const UseRequest& source) {
    if (relay != nullptr) relay->request = source;
}

// Looks at the controller's target, not at useTarget, which StartBoarding sets on its own. Without
// a controller the handle comes back cleared, so a non-null result also proves that the controller
// exists; UpdateHandTargets and ApplyParameterAction rely on that. Once FinishUse has reset the
// controller the target can't be had from here.
WorldEntity* CharacterComponent19::LiveUseTarget() const {
    EntityHandle target;
    return UsableEntity(*GetTarget(&target));
}

void CharacterComponent19::ClearPlacement() {
    placementValid = 0;
    Transform::InitIdentity(&placement);
    placementFlag = 0;
    placementHint = nullptr;
}

void CharacterComponent19::Request(const UseRequest& request) {
    if (controller == nullptr) return;
    WorldEntity* target = UsableEntity(request.target);
    auto* owner = OwnerCharacterOf(entity);
    if (owner != nullptr && IsOfType(target, kTaggedUseType) && Entity::GetUseData(target)->busy != 0)
        OnCharacterBusyUseTarget(owner);
    // A stop request is handled before the target is needed, so it works with a dead or empty
    // target too. A running use is left first, and the request is stored before the controller is
    // stopped.
    if (request.stopWord != 0) {
        if (controller->IsActive()) LeaveUse(kLeaveAtOnce);
        controller->SetRequest(request);
        controller->Stop(1);
        return;
    }
    if (request.mode == UseRequest::kApproachFromSide && IsTargetTagged(request.target) &&
        Entity::GetUseData(target)->useBlocked != 0)
        return;
    // Read before LeaveUse, which resets the controller; the placement query below still needs the
    // state the owner came from.
    const int32_t previous = controller->GetState();
    bool restarted = false;
    if (controller->IsActive()) {
        // The controller's state and the request's mode share their numbering. A request for the
        // mode already running is ignored, and its target isn't compared.
        if (previous == request.mode) return;
        LeaveUse(kLeaveAtOnce);
        restarted = true;
    }
    // Tested after the running use has been left, so a request without a usable target still ends
    // that use but starts nothing new.
    if (target == nullptr) return;
    // Actions of the previous use are dropped before the new request is stored. The alignment
    // player isn't among them; UpdateGraphParameters stops it before it signals a new placement.
    AnimActionPlayer::Abort(&playerA);
    AnimActionPlayer::Abort(&playerB);
    AnimActionPlayer::Abort(&turnPlayer);
    // The saved block and key belong to the previous use. Without this, ApplyParameterAction could
    // play the old action on the new object until Update has saved fresh values.
    UseParameterBlock::Init(&parameters);
    actionKey = 0;
    controller->SetRequest(request);
    g_usesRequested.fetch_add(1, std::memory_order_relaxed);
    request.target.ResolveAndTouch();
    CharacterComponent7* items = ItemsOf(entity);
    if (IsOfType(target, kPlacedUseType)) {
        if (request.mode == UseRequest::kApproachFromSide)
            EventQueue::PostNamed(GetGlobalMessageQueue(), kApproachSideEvent,
                                  TypedValue::MakeKey(static_cast<uint64_t>(target->id), 7));
        if (items != nullptr) items->SetMode(0, false, false, 0.0f, false);
        if (request.kind == UseRequest::kLeave) {
            Entity::SetCloseMode(entity, 0);
            // The argument is 1 when a running use was cut off for this request and 0 when the
            // controller was idle.
            controller->Stop(restarted ? 1 : 0);
        } else {
            PlacementQuery query{request.target, previous, request.mode,
                                 request.time == 0.0f ? uint8_t{1} : uint8_t{0}};
            PlacementHint* hint = controller->GetPlacementHint(query);
            // No hint means the default key, while a hint whose key is 0 means no computation: the
            // placement then stays on the object's named point. With any other key
            // ComputePlacement moves it away from that anchor.
            const uint64_t key = hint != nullptr ? hint->key : TargetFollowController::kDefaultHintKey;
            Transform anchor;
            OccupantComponent::GetNamedPointTransform(&anchor, target);
            Transform placed = anchor;
            if (key != 0) controller->ComputePlacement(&placed, key, anchor, 0.0f);
            // The placement is kept for character owners alone. Setting placementValid makes
            // Update watch it and end the approach once it's no longer wanted.
            if (owner != nullptr) {
                placementValid = 1;
                placement = placed;
                placementHint = hint;
            }
        }
    }
    if (items != nullptr) items->SetMode(items->GetActiveMode(), true, false, 0.0f, false);
}

bool CharacterComponent19::IsReadyToEngage() const {
    return entity != nullptr && Entity::GetAnimationComponent(entity) != nullptr;
}

bool CharacterComponent19::IsEngaging() const {
    // A paused controller outranks everything below, even pending keys or an engage signal that is
    // still playing.
    if (controller != nullptr && controller->IsPaused()) return false;
    // A turn in place started while engaging goes on engaging until its keys are taken.
    if (pendingKeyA != 0) return true;
    return AnimActionPlayer::IsPlaying(&turnPlayer) &&
           (turnPlayer.action == kEngageSignal || turnPlayer.action == kTurnSignal);
}

// Being engaged already counts as success and sends no second signal. The controller is resumed
// before the signal because IsEngaging answers false while it's paused. The result tells whether
// the player took the signal, not whether the action has finished.
bool CharacterComponent19::StartEngage() {
    if (IsEngaging()) return true;
    if (!IsReadyToEngage()) return false;
    if (controller != nullptr) {
        UseParameterBlock* block = controller->GetParameterBlock();
        block->keyA = kEngageKeyA;
        block->keyB = kEngageKeyB;
        block->keyC = kEngageKeyC;
        controller->Resume();
    }
    AnimActionPlayer::Signal(&turnPlayer, Entity::GetAnimationComponent(entity), kEngageSignal, 0, 0, 0.2f,
                             0);
    return AnimActionPlayer::IsPlaying(&turnPlayer);
}

// Answers false and changes nothing while the owner is placing, using or aboard. Otherwise the
// answer is the controller's own, or false without a controller.
bool CharacterComponent19::StopEngage() {
    if (IsPlacing() || IsUsing() || IsAboard()) return false;
    return controller != nullptr && controller->Idle();
}

bool CharacterComponent19::AcceptsCarrier(const EntityHandle& handle) const {
    // Refused only while the controller approaches this object: an owner on its way to another
    // may still be taken here.
    if (controller != nullptr && controller->GetState() == TargetFollowController::kApproaching) {
        EntityHandle target;
        if (*controller->GetTarget(&target) == handle) return false;
    }
    WorldEntity* object = UsableEntity(handle);
    if (object == nullptr) return false;
    UseData* data = Entity::GetUseData(object);
    data->occupantLock.LockShared();
    bool accepts = true;
    // The count is cut to the size of the array, so the loop can't run past the last occupant.
    // Everything up to UnlockShared must stay free of early returns, or the lock would remain
    // held.
    const uint32_t count =
        data->occupantCount < UseData::kMaxOccupants ? data->occupantCount : UseData::kMaxOccupants;
    for (uint32_t i = 0; i < count && accepts; ++i) {
        const WorldEntity* occupant = data->occupants[i].Resolve();
        // Dead handles don't count as occupants, and neither does the owner itself, so a character
        // already listed on the object isn't refused by its own entry.
        if (occupant != nullptr && occupant != entity) accepts = false;
    }
    data->occupantLock.UnlockShared();
    return accepts;
}

void CharacterComponent19::StartBoarding(const EntityHandle& handle) {
    const WorldEntity* target = handle.Resolve();
    // The new claim is built apart from the member. If no point can be had, the method returns
    // with the old claim, useTarget and usePoint untouched; otherwise the claim is transferred
    // first and the fields follow.
    UsePointClaim fresh;
    UsePointRecord chosen;
    ChooseUsePoint(this, &chosen, target, &fresh);
    if (chosen.index < 0) return;
    UsePointClaim::Transfer(&claim, entity, &fresh);
    AnimActionPlayer::Abort(&playerA);
    useTarget = handle;
    usePoint = chosen;
    side = ClassifySide(target);
    // The side keys are written before the boarding signal goes out, so the block already fits the
    // side just classified when the action starts.
    if (controller != nullptr) SetSideKeys(kSideKeys[side], controller->GetParameterBlock());
    AnimActionPlayer::Signal(&playerA, Entity::GetAnimationComponent(entity), kBoardSignal, 0, 0,
                             kDefaultBlendTime, 0);
}

// Copies the fixed part of an entry; validity, facing and alignment are left for ComputeUsePoint.
// The name and the blend record are taken as pointers, so the record may not outlive the object's
// use data.
UsePointRecord UsePointRecord::FromEntry(const UsePointEntry& entry) {
    UsePointRecord record;
    record.valueFlag = entry.valueFlag;
    record.locatorKey = entry.locatorKey;
    record.alignKey = entry.alignKey;
    record.name = entry.name;
    record.special = entry.special;
    record.kind = entry.kind;
    record.value = entry.value;
    record.blend = entry.blend;
    Transform::InitIdentity(&record.placement);
    return record;
}

namespace {

// Null data simply yields null, and when two locators share a key the first one is returned.
const UseLocator* FindLocator(const UseData* data, uint64_t key) {
    for (uint32_t i = 0; data != nullptr && i < data->locatorCount; ++i)
        if (data->locators[i].key == key) return &data->locators[i];
    return nullptr;
}

// A named kind-4 point placed by the clips the character's controller names for it: the
// align clip's placement from the object's named point, the entry clip's facing over its
// first second, and the alignment between the two tracks.
void PlaceFromClips(UsePointRecord* record, const WorldEntity* target, const WorldEntity* character) {
    // This function stands outside the class, so it fetches the controller through the character's
    // component table, slot 19. Without one no name is resolved and the query keeps the source it
    // was constructed with.
    const auto* owner = OwnerCharacterOf(character);
    const WorldEntity* ownerEntity = EntityOf(owner);  // null for a null owner
    const auto* slot19 =
        ownerEntity != nullptr && ownerEntity->componentTable != nullptr
            ? dynamic_cast<const CharacterComponent19*>(ComponentTable::Get(ownerEntity->componentTable, 19))
            : nullptr;
    const TargetFollowController* controller = slot19 != nullptr ? slot19->GetController() : nullptr;
    const AnimationComponent* animation = Entity::GetAnimationComponent(character);
    ClipQuery query;
    ClipQuery::Construct(&query, animation);
    ClipQuery::SetRange(&query, 0.0f, kUnit);
    uint64_t key = 0;
    if (controller != nullptr) controller->ResolveUseName(&key, target->GetHandle(), record->name);
    if (key != 0)
        if (const NameKeyTable* source = NameRegistry::Find(key)) ClipQuery::SetSource(&query, source);
    const uint64_t entryClip = ClipQuery::GetEntryClip(&query);
    const uint64_t alignClip = ClipQuery::GetAlignClip(&query);
    Transform anchor;
    OccupantComponent::GetNamedPointTransform(&anchor, target);
    const uint64_t alignKey = AlignKeyOf(*record);
    Transform placed;
    if (alignClip != ClipQuery::kNoAlignClip &&
        ClipSamples::SampleClipPlacement(animation, alignClip, 0.0f, anchor, alignKey, &placed)) {
        record->placement = placed;
        // Set just when the align clip gave a placement. A point with an entry clip alone may
        // still get a facing, but it stays invalid and both searches skip it.
        record->valid = 1;
    }
    // Without an entry clip the point keeps its zero facing. ChooseUsePoint then passes it over,
    // though FindNearestUsePoint can still return it.
    if (entryClip == ClipQuery::kNoEntryClip) return;
    Transform first;
    Transform second;
    if (ClipSamples::SampleClipPlacement(animation, entryClip, 0.0f, anchor, alignKey, &first) &&
        ClipSamples::SampleClipPlacement(animation, entryClip, kUnit, anchor, alignKey, &second))
        record->facing = Normalised(second.position - first.position);
    Transform a;
    Transform b;
    if (!ClipSamples::SampleClipAlignment(animation, entryClip, alignKey, &a) ||
        !ClipSamples::SampleClipAlignment(animation, entryClip, kAlignmentTrack, &b))
        return;
    // Stores where the second track lies as seen from the first: with the first at (1, 0, 0)
    // unrotated and the second at (1, 0, 0.5), the offset is (0, 0, 0.5). UpdateGraphParameters
    // rotates this offset by the use point's transform to shift the goal. Both tracks must exist,
    // or hasAlignment stays 0.
    record->alignOffset = Transform::InverseRotate(&a, b.position - a.position);
    record->alignRotation = QuatMultiply(QuatConjugate(a.rotation), b.rotation);
    record->hasAlignment = 1;
}

}  // namespace

void CharacterComponent19::ComputeUsePoint(UsePointRecord* record, const WorldEntity* target,
                                           const WorldEntity* character) {
    // The results are cleared before the first early return, so a record that can't be computed
    // reads as invalid instead of keeping old values.
    record->valid = 0;
    record->facing = Vec4{};
    record->hasAlignment = 0;
    const UseData* data = Entity::GetUseData(target);
    if (data == nullptr || character == nullptr) return;
    if (record->locatorKey == 0) {
        // Without a locator just a kind-4 point with a non-empty name can be placed; the rest stay
        // invalid.
        if (record->kind == 4 && record->name != nullptr && record->name[0] != '\0')
            PlaceFromClips(record, target, character);
        return;
    }
    const UseLocator* locator = FindLocator(data, record->locatorKey);
    if (locator == nullptr) return;
    // Takes the object's rotation and puts the locator's offset in the object's own frame. The
    // locator's bone isn't considered here; ComputeUsePointTransform is the method that follows
    // it.
    record->placement = target->transform;
    Transform::SetPosition(&record->placement, Transform::TransformPoint(&target->transform, locator->local));
    record->valid = 1;
    // This is the same direction ChooseUsePoint measures from the owner, so a locator point scores
    // about 1, the top of the range. A point placed by clips scores by how well its entry movement
    // runs along the way to it. An owner standing on the locator gets a zero facing.
    record->facing = Normalised(record->placement.position - character->transform.position);
}

Transform* CharacterComponent19::ComputeUsePointTransform(const UsePointRecord& record, Transform* out,
                                                          const WorldEntity* target) {
    if (record.locatorKey == 0) return OccupantComponent::GetNamedPointTransform(out, target);
    *out = target != nullptr ? target->transform : Transform{};
    // An unknown locator leaves the object's own transform in the result, so the caller gets a
    // usable transform but no sign that the lookup failed.
    const UseLocator* locator = FindLocator(Entity::GetUseData(target), record.locatorKey);
    if (locator == nullptr) return out;
    const PoseComponent* pose = Entity::GetPoseComponent(target);
    // Starts as the object's transform and is replaced by the bone's when the locator names a bone
    // and the object has a skeleton. The offset then applies in that frame, so the point moves
    // with an animated part.
    Transform frame = *out;
    if (locator->bone >= 0 && pose != nullptr && pose->skeleton != nullptr)
        Skeleton::GetBoneTransform(pose->skeleton, locator->bone, &frame);
    *out = frame;
    Transform::SetPosition(out, Transform::TransformPoint(&frame, locator->local));
    return out;
}

// Scores each valid point by the dot product of its facing with the direction from the owner, and
// claims a point as soon as it beats the best so far. With scores 0.3, 0.9 and 0.9, all free,
// point 0 is claimed, point 1 replaces it and point 2 ties and is skipped, so index 1 is returned.
// An index below 0 means that no point was found.
void CharacterComponent19::ChooseUsePoint(const CharacterComponent19* component, UsePointRecord* out,
                                          const WorldEntity* target, UsePointClaim* claimOut) {
    *out = UsePointRecord{};
    Transform::InitIdentity(&out->placement);
    const UseData* data = Entity::GetUseData(target);
    const WorldEntity* owner = component->entity;
    if (data == nullptr || owner == nullptr || data->pointCount == 0) return;
    int32_t best = -1;
    // The product of two unit vectors doesn't go below -1 beyond rounding, so a start of -2 lets
    // even a point facing the opposite way win when it's the first one.
    float bestScore = kUsePointMinScore;
    UsePointRecord bestRecord;
    for (uint32_t i = 0; i < data->pointCount; ++i) {
        UsePointRecord record = UsePointRecord::FromEntry(data->points[i]);
        ComputeUsePoint(&record, target, owner);
        const Vec4& facing = record.facing;
        if (record.valid == 0 || (facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f)) continue;
        const Vec4 d = Normalised(record.placement.position - owner->transform.position);
        const float score = Dot3(d, facing);
        // Only a strictly better point replaces the best: on a tie the earlier one stays.
        if (score <= bestScore) continue;
        UsePointClaim fresh;
        // Tried after the score test, so points that can't win aren't claimed even briefly. A
        // point somebody else holds is passed over and the best so far stays.
        if (!UsePointClaim::TryClaim(&fresh, owner, target, static_cast<int32_t>(i))) continue;
        if (claimOut != nullptr) {
            UsePointClaim::Transfer(claimOut, owner, &fresh);
        } else {
            // Without claimOut the caller just wants to know the choice; the claim proved the
            // point was free and is given back at once, so another owner may take the point
            // afterwards.
            UsePointClaim::TryClaim(&fresh, owner, target, -1);
        }
        best = static_cast<int32_t>(i);
        bestScore = score;
        bestRecord = record;
    }
    if (best < 0) return;
    *out = bestRecord;
    out->index = best;
}

int32_t CharacterComponent19::ClassifySide(const WorldEntity* target) const {
    const uint64_t override = g_useSideOverride.load();
    for (int32_t side = 0; side < 3 && override != 0; ++side)
        if (override == kSideOverrideKeys[side]) return side;
    EntityHandle handle;
    const WorldEntity* a = controller != nullptr ? UsableEntity(*controller->GetTarget(&handle)) : nullptr;
    const WorldEntity* b = target != nullptr && Entity::GetUseData(target) != nullptr ? target : nullptr;
    // Side 2 is also the answer when either object is missing or has no use data.
    if (a == nullptr || b == nullptr) return 2;
    // b's position in a's frame.
    const Vec4 v = Transform::InverseRotate(&a->transform, b->transform.position - a->transform.position);
    // Worked through in the frame of the controller's target: an object at (1, 0, 0) has yaw 1.57
    // and gives side 0, one at (-1, 0, 0) gives side 1, and one at (0, 0, -1) has yaw 3.14, beyond
    // 2.6, and gives side 2. A yaw of exactly 0 falls to side 1.
    const float yaw = YawOf(v);
    if (yaw >= kSideLimitHigh || yaw <= kSideLimitLow) return 2;
    return yaw > 0.0f ? 0 : 1;
}

// Continuing the hash with a suffix derives three keys from one side key. UpdateGraphParameters
// derives the first one the same way to compare clips, and StartUseSequence reads the third, so
// the suffixes and their order must stay in step.
void CharacterComponent19::SetSideKeys(uint64_t sideKey, UseParameterBlock* block) {
    block->sideKey = sideKey;
    block->sideKeys[0] = ContinueNameHash(sideKey, kSideSuffixA);
    block->sideKeys[1] = ContinueNameHash(sideKey, kSideSuffixB);
    block->sideKeys[2] = ContinueNameHash(sideKey, kSideSuffixC);
}

// Unlike ChooseUsePoint this ignores facing and claims nothing, so the point returned may be taken
// before the caller acts. The output is written just when a point is found; on -1 it keeps the
// caller's value.
int32_t CharacterComponent19::FindNearestUsePoint(const WorldEntity* target, const WorldEntity* owner,
                                                  Vec4* out) {
    UseData* data = Entity::GetUseData(target);
    if (data == nullptr || owner == nullptr) return -1;
    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    const uint32_t count =
        data->pointCount < UseData::kMaxUsePoints ? data->pointCount : UseData::kMaxUsePoints;
    for (uint32_t i = 0; i < count; ++i) {
        UsePointRecord record = UsePointRecord::FromEntry(data->points[i]);
        ComputeUsePoint(&record, target, owner);
        if (record.valid == 0) continue;
        // The lock covers just the reading of the claimant. A point held by the owner itself still
        // counts as free.
        SpinLock::Lock(&data->claimLock);
        const WorldEntity* holder = data->claimants[i].Resolve();
        SpinLock::Unlock(&data->claimLock);
        if (holder != nullptr && holder != owner) continue;
        const Vec4 d = record.placement.position - owner->transform.position;
        // Squared distances are enough for comparing: 4 beats 9 just as 2 beats 3. On a tie the
        // earlier point stays.
        const float distance = Dot3(d, d);
        if (nearest >= 0 && distance >= nearestDistance) continue;
        nearest = static_cast<int32_t>(i);
        nearestDistance = distance;
        *out = record.placement.position;
    }
    return nearest;
}

bool CharacterComponent19::IsApproachOver() const {
    return Phase() > TargetFollowController::kApproaching;
}

bool CharacterComponent19::IsApproaching() const {
    return controller != nullptr && controller->IsApproaching();
}

// Counts phases from the end of the approach, so the one right after approaching is 1. LeaveUse
// and GetUseFlags index tables of three with the code minus 1, which is why both check for 1 to 3
// first.
int32_t CharacterComponent19::GetUseCode() const {
    const int32_t phase = Phase();
    return phase > TargetFollowController::kApproaching ? phase - TargetFollowController::kApproaching : 0;
}

void CharacterComponent19::LeaveUse(int32_t kind) {
    if (!IsActive()) return;
    // Fetched before FinishUse can reset the controller, since the type of the object decides how
    // the use ends.
    WorldEntity* target = LiveUseTarget();
    if (IsOfType(target, kTaggedUseType)) {
        Entity::SetCloseMode(entity, 1);
        if (kind == kLeaveAtOnce) {
            FinishUse();
        } else {
            // A tagged object isn't finished here unless asked to at once: the controller gets a
            // leave action for the current phase, and Update calls FinishUse when the controller
            // reports completion. A code outside 1 to 3 sets key 0.
            const int32_t code = GetUseCode();
            controller->SetActionKey(code >= 1 && code <= 3 ? kLeaveKeys[code - 1] : 0);
        }
    } else {
        if (IsOfType(target, kNeutralActionType) && kind != kLeaveAtOnce) {
            TargetParams params;
            TargetParams::Init(&params);
            params.blendIn = kActionBlendOut;
            params.blendOut = kActionBlendOut;
            AnimGraph::RequestStateB(GraphOf(entity), kNeutralAction, &params);
        }
        FinishUse();
    }
    if (CharacterComponent7* items = ItemsOf(entity))
        items->SetMode(items->GetActiveMode(), true, false, 0.0f, false);
}

void CharacterComponent19::FinishUse() {
    if (!IsActive()) return;
    WorldEntity* target = LiveUseTarget();
    // The type is noted before the controller is reset, because the target can't be looked up
    // afterwards.
    const bool placed = IsOfType(target, kPlacedUseType);
    ClearPlacement();
    controller->Reset();
    g_usesFinished.fetch_add(1, std::memory_order_relaxed);
    const int32_t mode = GetPlayMode();
    const auto* owner = OwnerCharacterOf(entity);
    // Item mode 1 is asked for again when all of these hold: play mode 2 or 3, an object of the
    // placed type, a character owner and the ignore-busy flag among its auxiliary flags.
    if ((mode != 2 && mode != 3) || !placed || owner == nullptr ||
        (AuxFlagsOf(owner) & CharacterComponent7::kIgnoreBusyFlag) == 0)
        return;
    if (CharacterComponent7* items = ItemsOf(entity)) items->RequestMode(1, false, nullptr);
}

// Returns the pointer it was given, which lets callers dereference the call directly inside a
// larger expression.
EntityHandle* CharacterComponent19::GetTarget(EntityHandle* out) const {
    if (controller == nullptr) {
        out->Clear();
        return out;
    }
    return controller->GetTarget(out);
}

void CharacterComponent19::FrameWork() {
    ComponentFrameWork::Note(19);
    Update();
}

void CharacterComponent19::RequestGatedEvent() {
    const int64_t n = FrameOf(entity);
    // A request finding the gate at or behind the current frame moves it kGateFrames ahead; one
    // made before the gate is reached just joins the wait. At frame 100 with an open gate it
    // becomes 100 plus kGateFrames, and components that ask in between send at their first Update
    // from that frame on.
    int64_t gate = g_useEventGate.load();
    // Of callers racing on several workers only one moves the gate.
    while (n >= gate && !g_useEventGate.compare_exchange_weak(gate, n + UsePointGlobals::kGateFrames)) {
    }
    eventPending = 1;
}

bool CharacterComponent19::IsActionKeyA() const {
    const auto* owner = OwnerCharacterOf(entity);
    return owner != nullptr && CurrentActionKeyOf(owner) == kActionKeyA;
}

void CharacterComponent19::UpdateTurn() {
    const WorldEntity* target = LiveUseTarget();
    const auto* owner = OwnerCharacterOf(entity);
    if (!IsEngaging() || target == nullptr || owner == nullptr || controller == nullptr) return;
    Vec4 offset;
    ViewOffsetOf(owner, &offset);
    const Transform& ownerTransform = EntityOf(owner)->transform;
    const Vec4 p = ownerTransform.position + Transform::Rotate(&ownerTransform, offset);
    // The angle at which the owner's view point lies around the target, measured in the target's
    // frame, not the way the owner looks.
    const float yaw = YawOf(Transform::InverseRotate(&target->transform, p - target->transform.position));
    UseParameterBlock* block = controller->GetParameterBlock();
    // Written before the tests that may end the method, so the block follows the owner's position
    // even while no turn can start.
    block->relativeYaw = yaw;
    const CharacterComponent7* items = CharacterComponentTable::GetItemModeComponent(
        dynamic_cast<const CharacterComponentTable*>(EntityOf(owner)->componentTable));
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(entity));
    const AnimState* node = AnimGraph::GetActiveState(graph);
    const bool may = (items == nullptr || !items->IsItemActionRunning()) && AnimGraph::AcceptsAction(graph) &&
                     node != nullptr && node->normalisedTime >= kTurnMinTime;
    // The keys of a started turn wait until the turn player has moved past state 1; then they
    // replace the block's keys. Clearing pendingKeyA also ends the shortcut in IsEngaging.
    if (pendingKeyA != 0 && turnPlayer.state > 1) {
        block->keyA = pendingKeyA;
        block->keyB = pendingKeyB;
        block->keyC = pendingKeyC;
        pendingKeyA = pendingKeyB = pendingKeyC = 0;
        return;
    }
    if (!may) return;
    const bool keyA = IsActionKeyA();
    const bool over = std::fabs(yaw) > (keyA ? kTurnLimitEngaged : kSideLimitHigh);
    // With action key A a turn starts at 1.2 radians or less; without it, above 2.6. At a yaw of
    // 2.0 neither case turns, and this gap keeps small movements around one limit from starting
    // turns back and forth.
    if (keyA == over) return;
    // A negative yaw picks index 0 here, while ClassifySide gives side 0 to a positive one, so the
    // two indexes must not be exchanged.
    const int32_t side = yaw < 0.0f ? 0 : 1;
    block->turnKey = keyA ? kEngagedTurnKeys[side] : kTurnKeys[side];
    // Held back instead of written to the block, so the keys in use don't change until the turn
    // has got under way.
    pendingKeyA = keyA ? kEngageKeyA : kTurnPendingKeys[0];
    pendingKeyB = keyA ? kEngageKeyB : kTurnPendingKeys[1];
    pendingKeyC = keyA ? kEngageKeyC : kTurnPendingKeys[2];
    AnimActionPlayer::Signal(&turnPlayer, Entity::GetAnimationComponent(entity), kTurnSignal, 0, 0,
                             kDefaultBlendTime, 0);
}

namespace {

// Every node of the graph holds the hand it drives; the layers blend by their weights.
class HandWeightEvaluator : public LayeredValueEvaluator {
public:
    bool Accept(const GraphNode* /*node*/, float* value) override {
        *value = kUnit;
        return true;
    }
    // A plain linear mix per layer. Starting from 0, a layer of weight 0.25 gives 0.25, and a
    // second of weight 0.5 gives 0.5 * 0.25 + 0.5 = 0.625; UpdateHandTargets would then leave that
    // hand 0.375.
    float Combine(float accumulated, float value, float weight) override {
        return (kUnit - weight) * accumulated + weight * value;
    }
};

bool IsHoldingNode(const Character* owner) {
    if (owner == nullptr || EntityOf(owner)->componentTable == nullptr) return false;
    auto* node = dynamic_cast<ActionNodeComponent*>(ComponentTable::Get(EntityOf(owner)->componentTable, 27));
    return node != nullptr && node->IsActive() && node->kind == kHoldingNodeKind;
}

}  // namespace

bool CharacterComponent19::IsTargetTagged(const EntityHandle& handle) {
    return IsOfType(UsableEntity(handle), kTaggedUseType);
}

// Zero stands both for "no value" and for a stored value of 0; the caller can't tell them apart.
int32_t CharacterComponent19::GetUsePointValue() const {
    return IsAboard() && usePoint.valueFlag != 0 ? usePoint.value : 0;
}

void CharacterComponent19::UpdateGraphParameters() {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    AnimGraph* graph = AnimationComponent::GetGraph(animation);
    if (IsApproaching()) {
        // Classified anew on each call during the approach, so the side can still change while the
        // owner moves around the object.
        side = ClassifySide(useTarget.Resolve());
        const uint64_t key = kSideKeys[side];
        const uint64_t clip = AnimationComponent::MapKey(animation, ContinueNameHash(key, kSideSuffixA));
        const AnimState* active = AnimGraph::GetActiveState(graph);
        // The request goes out just when another clip is active; without this test the enter state
        // would be requested again on each update in which the graph takes actions.
        if ((active == nullptr || active->clipKey != clip) && AnimGraph::AcceptsAction(graph)) {
            SetSideKeys(key, controller->GetParameterBlock());
            AnimGraph::RequestStateB(graph, kEnterState, nullptr);
        }
        return;
    }
    if (IsPlacing()) {
        if (!AnimGraph::IsInState(graph, kPlaceState)) return;
        const WorldEntity* target = useTarget.Resolve();
        if (target == nullptr) {
            StopEngage();
            return;
        }
        if (usePoint.name != nullptr) controller->SetUseName(useTarget, usePoint.name);
        Transform t;
        ComputeUsePointTransform(usePoint, &t, target);
        AnimActionPlayer::Stop(&alignPlayer);
        // Arms the used event again: Update posts it once when the alignment is reached and then
        // sets the flag to 1.
        useFlag = 0;
        Transform goal = t;
        uint64_t signalKey = AlignKeyOf(usePoint);
        // With an alignment the goal is shifted by the stored offset and turned to face the owner,
        // and the signal uses the alignment track instead of the point's align key. The blend gets
        // the unshifted point transform.
        if (usePoint.hasAlignment != 0) {
            goal.rotation = YawFacing(entity->transform.position - t.position);
            goal.position = t.position + Transform::Rotate(&t, usePoint.alignOffset);
            const UseBlendRecord* blend = usePoint.blend;
            ActionBlendRecord record;
            record.values[0] = blend != nullptr ? blend->holdEnd : kHoldEndTime;
            record.values[1] = blend != nullptr ? blend->blendIn : kActionBlendIn;
            record.mode = blend != nullptr ? blend->variant : 2;
            AnimActionPlayer::SetBlend(&alignPlayer, record, t, record.values[0]);
            signalKey = kAlignmentTrack;
        }
        AnimActionPlayer::Signal(&alignPlayer, animation, kPlaceState, 0, 0, 0.0f, signalKey);
        AnimActionPlayer::SetTarget(&alignPlayer, goal);
        alignPlayer.lastSignal = signalKey;
        return;
    }
    if (!IsUsing()) return;
    // Resolved through useTarget, not the controller, so the object is still at hand after
    // LeaveUse has reset the controller.
    WorldEntity* target = useTarget.Resolve();
    if (usePoint.special != 0) {
        LeaveUse(kLeaveAtOnce);
        if (auto* owner = OwnerCharacterOf(entity); owner != nullptr && target != nullptr)
            PlaceCharacterAt(owner, target->transform);
        return;
    }
    if (usePoint.kind == 0) return;
    if (target != nullptr && AnimGraph::IsInState(graph, kUseState)) {
        Transform at;
        ComputeUsePointTransform(usePoint, &at, target);
        TargetParams params = PlacedParams(at, kDefaultBlendTime);
        params.tag() = AlignKeyOf(usePoint);
        AnimGraph::RequestStateB(graph, kUseState, &params);
    }
    if (!IsOfType(target, kTaggedUseType)) {
        StopEngage();
        return;
    }
    EntityHandle current;
    // This branch is reached again while the owner goes on using the object. Once the controller
    // follows this tagged object there is nothing left to do; without the test the use would be
    // left and requested anew each time.
    if (IsTargetTagged(*GetTarget(&current)) && current == useTarget) return;
    LeaveUse(kLeaveAtOnce);
    UseRequest next;
    UseRequest::Init(&next);
    next.target = useTarget;
    next.kind = UseRequest::kLeave;
    next.mode = usePoint.kind;
    Request(next);
}

void CharacterComponent19::UpdateHandTargets() {
    const WorldEntity* target = LiveUseTarget();
    if (target == nullptr || controller->GetState() != TargetFollowController::kApproaching ||
        !controller->UsesHands())
        return;
    AnimGraph* graph = GraphOf(entity);
    // Both hands start at full weight. The owner's flag picks the one whose weight is lowered by
    // what the graph's layers report, so a layer at full weight releases that hand completely.
    float w[2] = {kUnit, kUnit};
    HandWeightEvaluator evaluator;
    w[IsCharacterComponent19Flag(OwnerCharacterOf(entity)) ? 1 : 0] =
        kUnit - EvaluateLayeredValue(&evaluator, graph, 0.0f);
    const PoseComponent* pose = Entity::GetPoseComponent(target);
    const Skeleton* skeleton = pose != nullptr ? pose->skeleton : nullptr;
    for (int32_t hand = 0; hand < 2; ++hand) {
        HandTarget* chain = &handTargets[hand];
        HandTarget::Begin(chain);
        const int32_t index = skeleton != nullptr ? Skeleton::FindBone(skeleton, kHandBones[hand]) : -1;
        Transform bone;
        Transform handAt;
        Transform grip;
        // The object's bone and both pose transforms are needed. If one is missing, the hand gets
        // no goal in this pass, yet Begin and Commit still run as a pair.
        if (index >= 0 && Skeleton::GetBoneTransform(skeleton, index, &bone) &&
            AnimGraph::QueryTransform(graph, kHandTransforms[hand], &handAt) &&
            AnimGraph::QueryTransform(graph, kGripTransforms[hand], &grip)) {
            const Vec4 reach = Transform::Rotate(&grip, handAt.position - grip.position);
            const Vec4 position = bone.position + Transform::Rotate(&bone, reach);
            HandTarget::SetGoal(chain, w[hand], -1);
            const Quat goal =
                QuatMultiply(QuatMultiply(bone.rotation, QuatConjugate(grip.rotation)), handAt.rotation);
            // The turn from the chain's present end rotation to the goal, blended from the
            // identity: weight 0 leaves the hand's rotation as it is and weight 1 brings it fully
            // to the goal.
            const Quat relative = QuatMultiply(QuatConjugate(HandTarget::GetEndRotation(chain)), goal);
            HandTarget::Apply(chain, position, Quat::Slerp(Quat{}, relative, w[hand]));
        }
        HandTarget::Commit(chain);
    }
}

uint64_t CharacterComponent19::GetUseFlags() const {
    uint64_t flags = 0;
    if (const UseData* data = Entity::GetUseData(LiveUseTarget()))
        for (const auto& bit : kTypeKeyBits)
            if (data->typeKey == bit[0]) flags |= bit[1];
    const int32_t code = GetUseCode();
    if (code >= 1 && code <= 3) flags |= kUseCodeBits[code - 1];
    // The first phase that answers true wins, so exactly one phase bit is set.
    if (IsApproaching())
        flags |= kPhaseBits[0];
    else if (IsPlacing())
        flags |= kPhaseBits[1];
    else if (IsUsing())
        flags |= kPhaseBits[2];
    else if (IsAboard())
        flags |= kPhaseBits[3];
    else
        flags |= kPhaseBits[4];
    if (IsEngaging()) flags |= IsActionKeyA() ? kEngagedKeyABit : kEngagedBit;
    return flags;
}

// Returns 0 for a message it recognises, even when the owner's state makes it do nothing, and the
// message's own id for one it doesn't know.
uint64_t CharacterComponent19::HandleMessage(const NamedMessage& message) {
    switch (message.id) {
        case kUseRequestMessage: {
            UseRequest request;
            UseRequest::FromMessage(&request, message);
            Request(request);
            return 0;
        }
        case kGraphMessage: {
            uint64_t first = 0;
            EventArg::GetInt(message.Arg(0), &first, 0);
            // A first argument other than the component's own key means the message is for the
            // controller.
            if (first != kGraphMessageOwnArg) {
                if (controller != nullptr) controller->HandleMessage(message, kControllerMessageKey);
                return 0;
            }
            auto* owner = OwnerCharacterOf(entity);
            AnimGraph* graph = GraphOf(entity);
            EntityHandle handle;
            const WorldEntity* target = UsableEntity(*GetTarget(&handle));
            if (owner == nullptr || graph == nullptr || !IsOfType(target, kTaggedUseType)) return 0;
            const int32_t state = Phase();
            if (state != TargetFollowController::kPlacing && state != TargetFollowController::kUsing)
                return 0;
            ResetCharacterInteraction(owner);
            Transform at;
            OccupantComponent::GetNamedPointTransform(&at, target);
            const TargetParams params = PlacedParams(at, kDefaultBlendTime);
            // The subtraction gives index 0 for placing and 1 for using; the test above keeps
            // other phases away from the two-entry table.
            AnimGraph::RequestStateB(graph, kStateActionKeys[state - TargetFollowController::kPlacing],
                                     &params);
            return 0;
        }
        case kLeaveMessage: {
            const int32_t kind = message.argCount > 0 ? EventArg::GetInt32(message.Arg(0), 0) : 0;
            // A missing argument and a negative one both end up as kind 0.
            LeaveUse(kind < 0 ? 0 : kind);
            return 0;
        }
        default:
            return message.id;
    }
}

void CharacterComponent19::StartUseSequence() {
    if (!IsApproaching()) return;
    UseParameterBlock* block = controller->GetParameterBlock();
    block->entryKey = usePoint.special != 0 ? kSpecialEntryKey : kPlainEntryKey;
    block->alignKey = kAlignBlockKey;
    block->special = usePoint.special;
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    const WorldEntity* object = useTarget.Resolve();
    // The approach anchor: where the entry clip's approach event lies, facing the point.
    bool found = false;
    // The third side key must already be in the block, put there by StartBoarding or by the
    // approach branch of UpdateGraphParameters. Without the clip or its event no anchor is set and
    // the signal key is 0.
    const AnimClip* entry = AnimationComponent::GetResource(animation, block->sideKeys[2]);
    if (entry != nullptr) AnimClip::FindEventTime(entry, kApproachEventKey, 0.0f, &found);
    Transform anchor;
    if (found && object != nullptr) {
        Transform point;
        ComputeUsePointTransform(usePoint, &point, object);
        // The anchor keeps the owner's present position and changes just the rotation. The event
        // decides whether there is an anchor; the time it's found at isn't used.
        anchor = entity->transform;
        anchor.rotation = YawFacing(point.position - entity->transform.position);
    }
    AnimActionPlayer::Signal(&playerB, animation, kEntryAction, 0, 0, kDefaultBlendTime,
                             found ? kApproachSignalKey : 0);
    if (found) AnimActionPlayer::SetTarget(&playerB, anchor);
    if (usePoint.special == 0)
        if (CharacterComponent7* items = ItemsOf(entity)) items->RequestMode(0, false, nullptr);
    const uint64_t ownerId = static_cast<uint64_t>(entity->id);
    const uint64_t objectId = object != nullptr ? static_cast<uint64_t>(object->id) : 0;
    EventQueue* queue = GetGlobalMessageQueue();
    EventQueue::PostNamed(queue, kUseStartEvent, TypedValue::MakeKey(ownerId, 7),
                          TypedValue::MakeKey(objectId, 7));
    EntityHandle target;
    // The object itself is told as well, with the owner's id and the side, whereas the general
    // message carries the two ids.
    EventQueue::PostNamedTo(queue, *GetTarget(&target), kUseStartEvent, TypedValue::MakeKey(ownerId, 2),
                            TypedValue::MakeKey(static_cast<uint64_t>(side), 2));
    EventQueue::PostNamed(
        queue, kUsePointEvent, TypedValue::MakeKey(ownerId, 2), TypedValue::MakeKey(objectId, 2),
        TypedValue::MakeKey(static_cast<uint64_t>(static_cast<int64_t>(usePoint.index)), 2));
    if (auto* owner = OwnerCharacterOf(entity)) OnCharacterUseStarted(owner);
    g_usesStarted.fetch_add(1, std::memory_order_relaxed);
}

void CharacterComponent19::ApplyParameterAction() {
    const WorldEntity* target = LiveUseTarget();
    if (target == nullptr) return;
    *controller->GetParameterBlock() = parameters;
    uint64_t key = actionKey;
    // The mapped key is turned into A before the test below, so it passes as A; the saved
    // actionKey itself isn't changed.
    if (key == kParameterActionMapped) key = kParameterActionA;
    if (key != kParameterActionA && key != kParameterActionB) {
        StopEngage();
        return;
    }
    Transform at;
    OccupantComponent::GetNamedPointTransform(&at, target);
    const TargetParams params = PlacedParams(at, kTransitionBlendTime);
    AnimGraph::RequestStateB(GraphOf(entity), key, &params);
}

void CharacterComponent19::CancelUse() {
    UsePointClaim::TryClaim(&claim, entity, nullptr, -1);
    // The object is taken before leaving: leaving at once forgets the controller's target, and
    // the owner's collision must get the object's shapes back all the same.
    const WorldEntity* target = LiveUseTarget();
    LeaveUse(kLeaveAtOnce);
    auto* owner = OwnerCharacterOf(entity);
    // With the object gone or no character as owner, the claim is released and the use left, but
    // the collision setup isn't touched.
    if (target == nullptr || owner == nullptr) return;
    PhysicsProxy* proxy = PhysicsProxyOf(owner);
    const int32_t index = PhysicsProxy::IndexOf(proxy, kUsedObjectShapes);
    // A negative index means the proxy doesn't hold this shape set, and the restoring is skipped.
    // The ignore bit is cleared in either case; Update reports that bit as carriedFlag.
    if (index >= 0) {
        for (int32_t shape = 0; shape < 32; ++shape) PhysicsProxy::EnableShape(proxy, index, shape);
        PhysicsProxy::Restore(proxy, index);
    }
    proxy->flagByte &= static_cast<uint8_t>(~PhysicsProxy::kIgnoreBit);
}

void CharacterComponent19::ReleaseAndExit() {
    UsePointClaim::TryClaim(&claim, entity, nullptr, -1);
    AnimGraph* graph = GraphOf(entity);
    // The graph takes a release state it knows while it takes actions.
    for (const uint64_t state : kReleaseStates) {
        // The states are tried in table order and the first one the graph knows is requested. The
        // controller is stopped directly just when neither can be played.
        if (!AnimGraph::AcceptsAction(graph) || !AnimGraph::HasState(graph, state)) continue;
        AnimGraph::RequestStateB(graph, state, nullptr);
        return;
    }
    if (controller != nullptr) controller->Stop(0);
}

bool CharacterComponent19::DescribeApproach(const WorldEntity* object, ApproachDescription* out) const {
    const UseData* data = Entity::GetUseData(object);
    if (data == nullptr || data->useMode != UseData::kApproachMode || out == nullptr) return false;
    const Vec4 point = Transform::TransformPoint(&object->transform, data->approachPoint);
    out->key = kApproachKey;
    out->transform = Entity::ComputeApproachTransform(entity, point, 1);
    out->fieldA = 0;
    out->fieldB = 1;
    // Written just for a live linked entity; otherwise the caller's rotation stays as it was, so
    // it should be set beforehand.
    if (const WorldEntity* linked = data->linked.Resolve())
        out->rotation =
            QuatMultiply(entity->transform.rotation, YawFacing(linked->transform.position - point));
    return true;
}

void CharacterComponent19::Update() {
    if (controller == nullptr) return;
    g_updates.fetch_add(1, std::memory_order_relaxed);
    const int64_t n = FrameOf(entity);
    // The flag is cleared before the hook runs, so a new request made inside OnGatedEvent isn't
    // lost.
    if (eventPending != 0 && n >= g_useEventGate.load()) {
        eventPending = 0;
        OnGatedEvent();
        EventQueue::PostNamedTo(GetGlobalMessageQueue(), GetPlayerCharacterHandle(), kGatedEvent);
    }
    const auto* owner = OwnerCharacterOf(entity);
    // Saved just while active, so the last values outlive the controller's reset and
    // ApplyParameterAction can still use them.
    if (controller->IsActive()) {
        actionKey = owner != nullptr ? CurrentActionKeyOf(owner) : 0;
        parameters = *controller->GetParameterBlock();
    }
    // While a holding node runs with a live target, the rest of the update is skipped: players,
    // graph requests, turns and the controller's Tick stand still until the node ends.
    if (LiveUseTarget() != nullptr && IsHoldingNode(owner)) {
        controller->SetFlag(1);
        return;
    }
    controller->SetFlag(0);
    // The players are brought up to date before the alignment state is tested and before the graph
    // is steered, so the steps below see this frame's states.
    AnimActionPlayer::Update(&playerA);
    AnimActionPlayer::Update(&playerB);
    AnimActionPlayer::Update(&alignPlayer);
    AnimActionPlayer::Update(&turnPlayer);
    if (useFlag == 0 && alignPlayer.state == kAlignedState) {
        const WorldEntity* target = useTarget.Resolve();
        if (target != nullptr && target->id != 0 && entity != nullptr)
            EventQueue::PostNamed(GetGlobalMessageQueue(), kUsedEvent,
                                  TypedValue::MakeKey(static_cast<uint64_t>(entity->id), 7),
                                  TypedValue::MakeKey(static_cast<uint64_t>(target->id), 7));
        // Set even when the object has gone and nothing was posted, so the event isn't tried again
        // for this placement.
        useFlag = 1;
    }
    UseParameterBlock* block = controller->GetParameterBlock();
    block->carriedFlag =
        owner != nullptr && (PhysicsProxyOf(owner)->flagByte & PhysicsProxy::kIgnoreBit) != 0 ? 1 : 0;
    // These flags go into the block ahead of the graph requests and the controller's Tick, so both
    // work with the current frame's values.
    block->setFlag = 1;
    EntityHandle target;
    block->taggedTargetFlag = IsTargetTagged(*GetTarget(&target)) ? 1 : 0;
    UpdateGraphParameters();
    UpdateTurn();
    controller->Tick();
    // The approach to a stored placement ends once it's no longer wanted. A hint is dropped
    // through the controller, while a placement without one stops it; ClearPlacement comes last
    // because it forgets the hint pointer.
    if (owner != nullptr && placementValid != 0 && !IsPlacementWanted()) {
        Entity::SetCloseMode(entity, 0);
        if (placementHint != nullptr)
            controller->DropHint(static_cast<PlacementHint*>(placementHint), 0);
        else
            controller->Stop(0);
        ClearPlacement();
    }
    // Checked after Tick, so a use that completes in this frame is also finished in it.
    if (controller->IsActive() && controller->IsComplete()) FinishUse();
}
