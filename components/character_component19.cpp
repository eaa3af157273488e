#include "components/character_component19.h"

#include "components/component_frame_work.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component7.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash_append.h"
#include "engine/interaction/use_data.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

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
constexpr float kTinyLengthSq = 1e-8f;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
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

std::atomic<int64_t> g_useEventGate{-1};
std::atomic<uint64_t> g_useSideOverride{0};

// The yaw of v about the height axis, in (-pi, pi].
float YawOf(const Vec4& v) {
    float yaw = std::fmod(std::atan2(v.x, v.z), kTwoPi);
    if (yaw < -kPi) yaw += kTwoPi;
    if (yaw > kPi) yaw -= kTwoPi;
    return yaw;
}

int64_t FrameOf(const WorldEntity* owner) {
    return owner != nullptr && owner->clock != nullptr ? static_cast<int64_t>(owner->clock->frame) : 0;
}

// The unit vector of v, or the zero vector when v has no length.
Vec4 Normalised(const Vec4& v) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kTinyLengthSq) return Vec4{};
    const float r = 1.0f / std::sqrt(lengthSq);
    return Vec4{v.x * r, v.y * r, v.z * r, 0.0f};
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
void UsePointGlobals::Reset() {
    g_useEventGate.store(-1);
    g_useSideOverride.store(0);
}

CharacterComponent19::~CharacterComponent19() {
    // A claim outlives no component.
    UsePointClaim::TryClaim(&claim, entity, nullptr, -1);
    if (controller != nullptr) {
        controller->~TargetFollowController();
        MemFree(controller, sizeof(TargetFollowController));
    }
    if (relay != nullptr) MemFree(relay, sizeof(UseRequestRelay));
}

CharacterComponent19* CharacterComponent19::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent19));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent19));
    auto* component = new (block) CharacterComponent19();
    OnAttach(component, character);
    return component;
}

void CharacterComponent19::OnAttach(CharacterComponent19* c, Character* owner) {
    c->entity = owner;
    Transform::InitIdentity(&c->placement);
    c->controller = TargetFollowController::Create();
    if (c->controller != nullptr) c->controller->Attach(owner, nullptr);
    c->pendingKeyA = c->pendingKeyB = c->pendingKeyC = 0;
    c->side = 2;
    UseParameterBlock::Init(&c->parameters);
    void* block = MemAlloc(sizeof(UseRequestRelay));
    if (block == nullptr) return;
    c->relay = new (block) UseRequestRelay{};
    c->relay->objectId = 0;
    UseRequest::Init(&c->relay->request);
    c->relay->startTime = kNeverTime;
}

void CharacterComponent19::Relocate(CharacterComponent19* c, ptrdiff_t delta, const void* oldLow,
                                    const void* oldHigh) {
    if (c->controller != nullptr) c->controller->Relocate(delta, oldLow, oldHigh);
}

bool CharacterComponent19::IsActive() const {
    return controller != nullptr && controller->IsActive();
}

bool CharacterComponent19::HoldsRequest() const {
    if (!IsActive()) return false;
    const auto* owner = static_cast<const Character*>(entity);
    EntityHandle target;
    return owner != nullptr && owner->linkedEntity.IsLive() && *GetTarget(&target) == owner->linkedEntity;
}

GameTime CharacterComponent19::GetRelayTime() const {
    return relay != nullptr ? relay->startTime : kNeverTime;
}

void CharacterComponent19::RelayRequest() {
    if (relay == nullptr) return;
    relay->request.time = 0.0f;
    Request(relay->request);
    relay->startTime = OwnerNow(entity);
    const WorldEntity* target = relay->request.target.Resolve();
    relay->objectId = target != nullptr ? static_cast<uint32_t>(target->id) : 0;
}

void CharacterComponent19::SetRelayRequest(const UseRequest& source) {
    if (relay != nullptr) relay->request = source;
}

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
    if (request.stopWord != 0) {
        if (controller->IsActive()) LeaveUse(kLeaveAtOnce);
        controller->SetRequest(request);
        controller->Stop(1);
        return;
    }
    bool restarted = false;
    if (controller->IsActive()) {
        if (controller->GetState() == request.mode) return;
        LeaveUse(kLeaveAtOnce);
        restarted = true;
    }
    if (target == nullptr) return;
    AnimActionPlayer::Abort(&playerA);
    AnimActionPlayer::Abort(&playerB);
    AnimActionPlayer::Abort(&turnPlayer);
    UseParameterBlock::Init(&parameters);
    actionKey = 0;
    controller->SetRequest(request);
    request.target.ResolveAndTouch();
    if (request.kind == UseRequest::kLeave) {
        controller->Stop(restarted ? 1 : 0);
        return;
    }
    // Where the owner stands for the use: the object's own place while no placement hint
    // refines it.
    placementValid = 1;
    placement = target->transform;
    placementHint = nullptr;
}

bool CharacterComponent19::IsReadyToEngage() const {
    return entity != nullptr && Entity::GetAnimationComponent(entity) != nullptr;
}

bool CharacterComponent19::IsEngaging() const {
    if (controller != nullptr && controller->IsPaused()) return false;
    // A turn in place started while engaging goes on engaging until its keys are taken.
    if (pendingKeyA != 0) return true;
    return AnimActionPlayer::IsPlaying(&turnPlayer) &&
           (turnPlayer.action == kEngageSignal || turnPlayer.action == kTurnSignal);
}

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

bool CharacterComponent19::StopEngage() {
    if (IsPlacing() || IsUsing() || IsAboard()) return false;
    return controller != nullptr && controller->Idle();
}

bool CharacterComponent19::AcceptsCarrier(const EntityHandle& handle) const {
    if (controller != nullptr && controller->GetState() == TargetFollowController::kApproaching) return false;
    WorldEntity* object = UsableEntity(handle);
    if (object == nullptr) return false;
    UseData* data = Entity::GetUseData(object);
    data->occupantLock.LockShared();
    bool accepts = true;
    const uint32_t count =
        data->occupantCount < UseData::kMaxOccupants ? data->occupantCount : UseData::kMaxOccupants;
    for (uint32_t i = 0; i < count && accepts; ++i) {
        const WorldEntity* occupant = data->occupants[i].Resolve();
        if (occupant != nullptr && occupant != entity) accepts = false;
    }
    data->occupantLock.UnlockShared();
    return accepts;
}

void CharacterComponent19::StartBoarding(const EntityHandle& handle) {
    const WorldEntity* target = handle.Resolve();
    UsePointClaim fresh;
    UsePointRecord chosen;
    ChooseUsePoint(this, &chosen, target, &fresh);
    if (chosen.index < 0) return;
    UsePointClaim::Transfer(&claim, entity, &fresh);
    AnimActionPlayer::Abort(&playerA);
    useTarget = handle;
    usePoint = chosen;
    side = ClassifySide(target);
    if (controller != nullptr) SetSideKeys(kSideKeys[side], controller->GetParameterBlock());
    AnimActionPlayer::Signal(&playerA, Entity::GetAnimationComponent(entity), kBoardSignal, 0, 0,
                             kDefaultBlendTime, 0);
}

UsePointRecord UsePointRecord::FromEntry(const UsePointEntry& entry) {
    UsePointRecord record;
    record.valueFlag = entry.valueFlag;
    record.locatorKey = entry.locatorKey;
    record.alignKey = entry.alignKey;
    record.name = entry.name;
    record.special = entry.special;
    record.kind = entry.kind;
    record.value = entry.value;
    Transform::InitIdentity(&record.placement);
    return record;
}

void CharacterComponent19::ComputeUsePoint(UsePointRecord* record, const WorldEntity* target,
                                           const WorldEntity* character) {
    record->valid = 0;
    record->facing = Vec4{};
    record->hasAlignment = 0;
    const UseData* data = Entity::GetUseData(target);
    if (record->locatorKey == 0 || data == nullptr || character == nullptr) return;
    for (uint32_t i = 0; i < data->locatorCount; ++i) {
        if (data->locators[i].key != record->locatorKey) continue;
        record->placement = target->transform;
        Transform::SetPosition(&record->placement,
                               Transform::TransformPoint(&target->transform, data->locators[i].local));
        record->valid = 1;
        record->facing = Normalised(record->placement.position - character->transform.position);
        return;
    }
}

void CharacterComponent19::ChooseUsePoint(const CharacterComponent19* component, UsePointRecord* out,
                                          const WorldEntity* target, UsePointClaim* claimOut) {
    *out = UsePointRecord{};
    Transform::InitIdentity(&out->placement);
    const UseData* data = Entity::GetUseData(target);
    const WorldEntity* owner = component->entity;
    if (data == nullptr || owner == nullptr || data->pointCount == 0) return;
    int32_t best = -1;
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
        if (!UsePointClaim::TryClaim(&fresh, owner, target, static_cast<int32_t>(i))) continue;
        if (claimOut != nullptr) {
            UsePointClaim::Transfer(claimOut, owner, &fresh);
        } else {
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
    if (a == nullptr || b == nullptr) return 2;
    // b's position in a's frame.
    const Vec4 v = Transform::InverseRotate(&a->transform, b->transform.position - a->transform.position);
    const float yaw = YawOf(v);
    if (yaw >= kSideLimitHigh || yaw <= kSideLimitLow) return 2;
    return yaw > 0.0f ? 0 : 1;
}

void CharacterComponent19::SetSideKeys(uint64_t sideKey, UseParameterBlock* block) {
    block->sideKey = sideKey;
    block->sideKeys[0] = ContinueNameHash(sideKey, kSideSuffixA);
    block->sideKeys[1] = ContinueNameHash(sideKey, kSideSuffixB);
    block->sideKeys[2] = ContinueNameHash(sideKey, kSideSuffixC);
}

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
        SpinLock::Lock(&data->claimLock);
        const WorldEntity* holder = data->claimants[i].Resolve();
        SpinLock::Unlock(&data->claimLock);
        if (holder != nullptr && holder != owner) continue;
        const Vec4 d = record.placement.position - owner->transform.position;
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

int32_t CharacterComponent19::GetUseCode() const {
    const int32_t phase = Phase();
    return phase > TargetFollowController::kApproaching ? phase - TargetFollowController::kApproaching : 0;
}

void CharacterComponent19::LeaveUse(int32_t kind) {
    if (!IsActive()) return;
    EntityHandle handle;
    const WorldEntity* target = UsableEntity(*GetTarget(&handle));
    if (IsOfType(target, kTaggedUseType)) {
        if (kind == kLeaveAtOnce) {
            FinishUse();
            return;
        }
        const int32_t code = GetUseCode();
        controller->SetActionKey(code >= 1 && code <= 3 ? kLeaveKeys[code - 1] : 0);
        return;
    }
    FinishUse();
}

void CharacterComponent19::FinishUse() {
    if (!IsActive()) return;
    ClearPlacement();
    controller->Reset();
}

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
    int64_t gate = g_useEventGate.load();
    // Of callers racing on several workers only one moves the gate.
    while (n >= gate && !g_useEventGate.compare_exchange_weak(gate, n + UsePointGlobals::kGateFrames)) {
    }
    eventPending = 1;
}

bool CharacterComponent19::IsActionKeyA() const {
    const auto* owner = static_cast<const Character*>(entity);
    return owner != nullptr && owner->GetCurrentActionKey() == kActionKeyA;
}

void CharacterComponent19::UpdateTurn() {
    const WorldEntity* target = LiveUseTarget();
    const auto* owner = static_cast<const Character*>(entity);
    if (!IsEngaging() || target == nullptr || owner == nullptr || controller == nullptr) return;
    Vec4 offset;
    owner->GetViewOffset(&offset);
    const Vec4 p = owner->transform.position + Transform::Rotate(&owner->transform, offset);
    const float yaw = YawOf(Transform::InverseRotate(&target->transform, p - target->transform.position));
    UseParameterBlock* block = controller->GetParameterBlock();
    block->relativeYaw = yaw;
    const CharacterComponent7* items = CharacterComponentTable::GetItemModeComponent(
        dynamic_cast<const CharacterComponentTable*>(owner->componentTable));
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(entity));
    const AnimState* node = AnimGraph::GetActiveState(graph);
    const bool may = (items == nullptr || !items->IsItemActionRunning()) && AnimGraph::AcceptsAction(graph) &&
                     node != nullptr && node->normalisedTime >= kTurnMinTime;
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
    if (keyA == over) return;
    const int32_t side = yaw < 0.0f ? 0 : 1;
    block->turnKey = keyA ? kEngagedTurnKeys[side] : kTurnKeys[side];
    pendingKeyA = keyA ? kEngageKeyA : kTurnPendingKeys[0];
    pendingKeyB = keyA ? kEngageKeyB : kTurnPendingKeys[1];
    pendingKeyC = keyA ? kEngageKeyC : kTurnPendingKeys[2];
    AnimActionPlayer::Signal(&turnPlayer, Entity::GetAnimationComponent(entity), kTurnSignal, 0, 0,
                             kDefaultBlendTime, 0);
}

void CharacterComponent19::Update() {
    if (controller == nullptr) return;
    const int64_t n = FrameOf(entity);
    if (eventPending != 0 && n >= g_useEventGate.load()) {
        eventPending = 0;
        OnGatedEvent();
        EventQueue::PostNamedTo(GetGlobalMessageQueue(), GetPlayerCharacterHandle(), kGatedEvent);
    }
    if (controller->IsActive()) {
        const auto* owner = static_cast<const Character*>(entity);
        actionKey = owner != nullptr ? owner->GetCurrentActionKey() : 0;
        parameters = *controller->GetParameterBlock();
    }
    controller->SetFlag(0);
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
        useFlag = 1;
    }
    UseParameterBlock* block = controller->GetParameterBlock();
    block->setFlag = 1;
    block->taggedTargetFlag = IsOfType(LiveUseTarget(), kTaggedUseType) ? 1 : 0;
    UpdateTurn();
    controller->Tick();
    if (controller->IsActive() && controller->IsComplete()) FinishUse();
    if (!controller->IsActive() && placementValid != 0) ClearPlacement();
}
