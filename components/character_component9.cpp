/*
 * Runs a character's operation of an object, from taking the request to the stop action. Start
 * stores the object and request, asks the owner's default graph for the operating action and sets
 * active; Update then passes the stored aim to the operated entity and steps the owner's aim
 * following. That part of Update runs only while active is set and IsOperating finds the owner's
 * second graph in an operating node. Stop signals on playerB, while the aim, turn and release
 * signals go to playerA, and Update advances both. The operated entity is reached through the
 * object handle, so the handle has to be set before the entity is looked up.
 */
#include "components/character_component9.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "components/character_component7.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/transition_record.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/approach_transform.h"
#include "engine/interaction/operated_entity.h"
#include "engine/interaction/use_data.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"

namespace {

// The aim's fixed axes: the operated entity aims along its +z, turned about the height axis;
// the two aim values it starts with are the last two lanes of the defaults, last first.
constexpr Vec4 kAimBase{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kAimAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kAimValuesDefault{0.0f, 0.0f, 0.5f, 1.0f};
constexpr float kHalf = 0.5f;
// The key the stop signal carries, and the root track a clip's placement follows.
constexpr uint64_t kStopSignalKey = 0x2c4e3f1a9b7d6085;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
constexpr int32_t kPlacedKind = 4;

// Run totals shared by all components of this kind, atomic so that they can be raised from more
// than one thread. They order no other data, so relaxed increments are enough. g_attached counts
// creations and is not lowered when a component goes away.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_started{0};
std::atomic<uint64_t> g_stopped{0};

std::string DescribeOperations() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_updates.load()) +
           " updates, " + std::to_string(g_started.load()) + " operations started, " +
           std::to_string(g_stopped.load()) + " stopped";
}

const RunSummary::Registration kOperationSummary{"object operation", &DescribeOperations};

AnimationComponent* AnimationOf(const WorldEntity* owner) {
    return Entity::GetAnimationComponent(owner);
}

// The graph operations play on: the owner's default graph, found under its name.
AnimGraph* OperatingGraph(const WorldEntity* owner) {
    return AnimationComponent::GetGraph(AnimationOf(owner));
}

// out := the operating clip's root-motion end from `from`; false without the clip or its track.
bool SampleOperatingPlacement(const WorldEntity* owner, const Transform& from, Transform* out) {
    const AnimationComponent* animation = AnimationOf(owner);
    return AnimClip::SampleRootMotion(
        AnimationComponent::GetRigId(animation),
        AnimationComponent::GetResource(animation, CharacterComponent9::kOperatingClip), 1.0f, from,
        kRootTrack, out);
}

// Transform::Rotate takes a whole transform, so the rotation is wrapped in one with a default
// position.
Vec4 Rotated(const Quat& rotation, const Vec4& v) {
    const Transform frame{Vec4{}, rotation};
    return Transform::Rotate(&frame, v);
}

// A unit quaternion from q, by a reciprocal square root refined with one Newton step.
Quat Normalised(const Quat& q) {
    const float x = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length is caught along with zero; both give the
    // default quaternion instead of a division by zero.
    if (!(x > 0.0f)) return Quat{};
    float r = 1.0f / std::sqrt(x);
    // For q = (0, 0, 0, 2), x is 4 and r starts at 0.5; the step gives 0.5 * (1.5 - 0.5 * 4 *
    // 0.25) = 0.5, so w comes out as 1.
    r = r * (1.5f - 0.5f * x * r * r);
    return Quat{q.x * r, q.y * r, q.z * r, q.w * r};
}

// Signals first and sets the target second; a null `at` sends the signal alone and leaves the
// player's target unset by this call.
void SignalAt(AnimActionPlayer* player, AnimationComponent* animation, uint64_t signal, const Transform* at) {
    AnimActionPlayer::Signal(player, animation, signal, 1, 0, CharacterComponent9::kDefaultBlendTime, 0);
    if (at != nullptr) AnimActionPlayer::SetTarget(player, *at);
}

}  // namespace

CharacterComponent9* CharacterComponent9::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent9));
    if (block == nullptr) return nullptr;
    // Clearing has to come before the placement new, which sets the virtual table pointer and the
    // members' initial values; clearing afterwards would wipe them.
    std::memset(block, 0, sizeof(CharacterComponent9));
    auto* component = new (block) CharacterComponent9();
    component->entity = EntityOf(character);
    AnimActionPlayer::ConstructPlain(&component->playerA);
    AnimActionPlayer::ConstructPlain(&component->playerB);
    TargetParamsPair::Init(&component->request);
    Transform::InitIdentity(&component->aimTransform);
    g_attached.fetch_add(1, std::memory_order_relaxed);
    return component;
}

void CharacterComponent9::ResetRunCounts() {
    g_attached.store(0);
    g_updates.store(0);
    g_started.store(0);
    g_stopped.store(0);
}

CharacterComponent9* CharacterComponent9::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // The cast gives null when slot 9 is empty or holds a component of another class, so callers
    // need only the one null test.
    return dynamic_cast<CharacterComponent9*>(ComponentTable::Get(EntityOf(character)->componentTable, 9));
}

// Follows two handles, from the object to its use data and from there to the operated entity. Both
// are resolved again on each call, so the returned pointer should not be kept across frames.
OperatedEntity* CharacterComponent9::OperatedRecord() const {
    const UseData* data = Entity::GetUseData(object.Resolve());
    const WorldEntity* operated = data != nullptr ? data->operatedEntity.Resolve() : nullptr;
    return operated != nullptr ? OperatedEntity::Of(operated) : nullptr;
}

// The use mode is tested before anything is stored, so a refused object leaves the current object
// and request as they were.
bool CharacterComponent9::BeginOperation(const WorldEntity* target, Transform* outTransform) {
    const UseData* data = Entity::GetUseData(target);
    if (data == nullptr || data->useMode != UseData::kOperatedMode) return false;
    const EntityHandle owner = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    object = target->GetHandle();
    TargetParamsPair operation;
    Entity::FillOperationRequest(owner, &operation);
    operation.value = 0;
    Start(target, operation);
    if (outTransform == nullptr) return true;
    Transform placed = target->transform;
    Transform sampled;
    if (SampleOperatingPlacement(entity, target->transform, &sampled)) placed = sampled;
    // Start replaces the whole request, so the placement can be stored only after it. A caller
    // that passes no outTransform leaves request.second as the filled request had it.
    request.second = placed;
    *outTransform = request.second;
    return true;
}

// With a null target the object handle keeps its earlier value, and OperatedRecord below goes by
// that handle. The aim then starts from the default rotation.
void CharacterComponent9::Start(const WorldEntity* target, const TargetParamsPair& operation) {
    if (target != nullptr) object = target->GetHandle();
    request = operation;
    AnimGraph* graph = OperatingGraph(entity);
    AnimGraph::ResetLayers(graph, 255);
    TargetParams params;
    TargetParams::Init(&params);
    params.index = -1;
    params.factor = kUnit;
    if (target != nullptr) TargetParams::SetTarget(&params, &target->transform);
    params.mode() = kPlacedKind;
    // A blend of zero or more is taken as given, so 0 stays 0 and 0.25 sets all three blend fields
    // to 0.25. A negative value means none was chosen: -1 gives 0.4.
    const float blend = request.floatValue >= 0.0f ? request.floatValue : kTransitionBlendTime;
    params.blendIn = blend;
    params.blendOut = blend;
    params.paramE = blend;
    // A resource key of 0 selects the default action, whose key is also among kOperatingNodes and
    // is the state Update compares with for the aim following.
    AnimGraph::RequestStateB(graph, request.resourceKey != 0 ? request.resourceKey : kDefaultOperatingAction,
                             &params);
    if (OperatedEntity* operated = OperatedRecord()) {
        Station::SetUser(operated, entity);
        OperatedEntity::Activate(operated);
    }
    if (Character* character = CastToCharacter(entity)) RequestItemOf(character, 0, 0, nullptr);
    const Quat rotation = target != nullptr ? target->transform.rotation : Quat{};
    // The aim starts along the object's own +z with the values 1.0 and 0.5. Update passes these on
    // until SetAimValues replaces them.
    aimVector = Rotated(rotation, kAimBase);
    aimValues[0] = kAimValuesDefault.w;
    aimValues[1] = kAimValuesDefault.z;
    active = 1;
    // A fresh state keeps the following of an earlier operation from carrying over into this one.
    followState = AimFollowState{};
    g_started.fetch_add(1, std::memory_order_relaxed);
}

// Clears active first, so Update no longer feeds the aim, but keeps the object handle, which is
// still needed to find the entity to unlink.
void CharacterComponent9::Stop() {
    active = 0;
    g_stopped.fetch_add(1, std::memory_order_relaxed);
    const Character* character = OwnerCharacterOf(entity);
    // The item mode is requested only when the gate refuses the character; one that may act keeps
    // its mode.
    if (character != nullptr && !MayCharacterActGate(character)) {
        if (CharacterComponent7* items = CharacterComponentTable::GetItemModeComponent(
                dynamic_cast<const CharacterComponentTable*>(entity->componentTable)))
            items->RequestMode(1, false, nullptr);
    }
    Station::SetUser(OperatedRecord(), nullptr);
    AnimGraph* graph = OperatingGraph(entity);
    if (playerA.state == AnimActionPlayer::kPlaying) AnimGraph::ResetLayers(graph, 255);
    // A graph that takes no action cannot play the stop, so the operation is ended directly and
    // neither the signal nor the action record is sent.
    if (!AnimGraph::AcceptsAction(graph)) {
        Entity::EndOperation(entity);
        return;
    }
    AnimActionPlayer::Signal(&playerB, AnimationOf(entity), kStopSignal, 1, 0, kDefaultBlendTime,
                             kStopSignalKey);
    // Built after the signal because it names the action by playerB.id. Its four values come out
    // as 0.2, 0.2, 0.2 and 1.0.
    ActionReport record;
    record.priority = 3;
    record.values[0] = record.values[1] = record.values[2] = kDefaultBlendTime;
    record.values[3] = kUnit;
    ActionReport::SetAction(&record, playerB.id, 0);
    Entity::PostActionRecord(entity, record);
}

void CharacterComponent9::Update() {
    g_updates.fetch_add(1, std::memory_order_relaxed);
    // The players advance before the early return, so a stop action signalled by Stop goes on
    // being updated although active is already 0.
    AnimActionPlayer::Update(&playerA);
    AnimActionPlayer::Update(&playerB);
    if (active == 0 || !IsOperating()) return;
    const UseData* data = Entity::GetUseData(object.Resolve());
    // Resolved here instead of through OperatedRecord because the entity's transform is needed
    // below as well as its record.
    const WorldEntity* operated = data != nullptr ? data->operatedEntity.Resolve() : nullptr;
    OperatedEntity* record = operated != nullptr ? OperatedEntity::Of(operated) : nullptr;
    if (record == nullptr) return;
    OperatedEntity::Aim(record, aimVector, aimValues[0], aimValues[1]);
    const uint64_t node = AnimGraph::GetActiveStateId(OperatingGraph(entity));
    const Vec4 v = Rotated(operated->transform.rotation, kAimBase);
    // The direction followed is the operated entity's +z in the world, not the stored aimVector.
    // The last argument is true only while the default graph is in the default operating action.
    AimFollow::Step(&followState, entity, v, node == kDefaultOperatingAction);
}

void CharacterComponent9::FrameWork() {
    ComponentFrameWork::Note(9);
    Update();
}

void CharacterComponent9::AimAt(const WorldEntity* target) {
    if (target == nullptr) return;
    // Keeps the target's position; only the rotation is rebuilt, from the target's forward
    // direction and the height axis.
    Transform facing = target->transform;
    const Vec4 forward = Rotated(target->transform.rotation, kAimBase);
    Quat::FromDirection(&facing.rotation, forward, kUpAxis, Quat::kLookAlong);
    AnimationComponent* animation = AnimationOf(entity);
    SignalAt(&playerA, animation, kAimSignal, &facing);
    Transform root;
    AnimGraph* graph = OperatingGraph(entity);
    // Without a graph there is no root transform to send, so only the aim signal goes out.
    if (graph == nullptr) return;
    AnimGraph::GetRootTransform(graph, &root);
    SignalAt(&playerA, animation, kStopSignal, &root);
}

// Starts from the graph's root transform on each call, so repeated turns do not add up while there
// is a graph. Without one, the turn is applied to whatever aimTransform held before.
void CharacterComponent9::SetAimYaw(float angle) {
    AnimGraph* graph = OperatingGraph(entity);
    if (graph != nullptr) AnimGraph::GetRootTransform(graph, &aimTransform);
    // A quaternion holds half the angle: for kTurnAngleA, 0.3926991, the half is about 0.19635,
    // giving y = 0.195 and w = 0.981.
    const float s = std::sin(angle * kHalf);
    const Quat turn =
        Normalised(Quat{kAimAxis.x * s, kAimAxis.y * s, kAimAxis.z * s, std::cos(angle * kHalf)});
    aimTransform.rotation = QuatMultiply(aimTransform.rotation, turn);
}

// SetAimYaw has to run first, since the signal's target is the aimTransform it writes. TurnB does
// the same with the opposite angle.
void CharacterComponent9::TurnA() {
    SetAimYaw(kTurnAngleA);
    SignalAt(&playerA, AnimationOf(entity), kTurnSignalA, &aimTransform);
}

void CharacterComponent9::TurnB() {
    SetAimYaw(kTurnAngleB);
    SignalAt(&playerA, AnimationOf(entity), kTurnSignalB, &aimTransform);
}

// The same key serves as the state to test and the signal to send. Outside that state nothing is
// signalled and the result is false.
bool CharacterComponent9::Release() {
    if (!AnimGraph::IsInState(OperatingGraph(entity), kReleaseState)) return false;
    SignalAt(&playerA, AnimationOf(entity), kReleaseState, nullptr);
    return true;
}

bool CharacterComponent9::SetGripParameter() {
    AnimParameter* parameter = AnimationComponent::FindParameter(AnimationOf(entity), kGripParameter);
    AnimParameter::SetFloat(parameter, kUnit, 0.0f, 0);
    // Static, so the record whose address is passed on is built once and stays valid after the
    // return.
    static const AnimTransitionRecord kDefaultTransition{};
    return AnimParameter::StartTransition(parameter, kGripTransition, &kDefaultTransition);
}

// Takes effect at the next Update that aims. Start writes its own starting values, so a call made
// before Start is lost.
void CharacterComponent9::SetAimValues(const Vec4& vector, const float (&values)[2]) {
    aimVector = vector;
    aimValues[0] = values[0];
    aimValues[1] = values[1];
}

// Starts nothing and changes no member. Every test comes before the first write, so on false `out`
// is untouched.
bool CharacterComponent9::DescribeUse(const WorldEntity* target, OperationDescription* out) const {
    const UseData* data = Entity::GetUseData(target);
    if (out == nullptr || data == nullptr || data->useMode != UseData::kOperatedMode) return false;
    Transform sampled;
    if (!SampleOperatingPlacement(entity, target->transform, &sampled)) return false;
    out->transform = target->transform;
    out->key = kDescribedKey;
    out->approach = Entity::ComputeApproachTransform(entity, sampled.position, 1);
    // The clip's end rotation relative to the object: target rotation times this gives the sampled
    // one again. An object turned 90 degrees about the height axis with a sample at 120 gives 30.
    out->rotation = QuatMultiply(QuatConjugate(target->transform.rotation), sampled.rotation);
    out->objectId = static_cast<uint32_t>(target->id);
    return true;
}

// Unlike Stop, this only aborts the players and clears active; the entity's user, the item mode
// and the graph are left alone, and no stop is counted.
void CharacterComponent9::StopPlayers() {
    AnimActionPlayer::Abort(&playerA);
    AnimActionPlayer::Abort(&playerB);
    active = 0;
}

// Also true for the stop action on playerB, so it can hold after active has been cleared.
bool CharacterComponent9::IsPlaying() const {
    return playerA.state == AnimActionPlayer::kPlaying || playerB.state == AnimActionPlayer::kPlaying;
}

bool CharacterComponent9::IsInOperatingNode() const {
    // Reads the second graph, whereas Start and Stop work on the default graph returned by
    // OperatingGraph.
    const uint64_t node = AnimGraph::GetActiveStateId(AnimationComponent::GetGraphB(AnimationOf(entity)));
    for (uint64_t key : kOperatingNodes)
        if (node == key) return true;
    return false;
}
