#include "components/character_component19.h"

#include "components/component_frame_work.h"

#include <cmath>
#include <cstring>
#include <new>

#include "character/class/character.h"
#include "engine/core/name_hash_append.h"
#include "engine/interaction/use_data.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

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

// The unit vector of v, or the zero vector when v has no length.
Vec4 Normalised(const Vec4& v) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kTinyLengthSq) return Vec4{};
    const float r = 1.0f / std::sqrt(lengthSq);
    return Vec4{v.x * r, v.y * r, v.z * r, 0.0f};
}

}  // namespace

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
    return AnimActionPlayer::IsPlaying(&turnPlayer) && turnPlayer.action == kEngageSignal &&
           (controller == nullptr || !controller->IsPaused());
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
    EntityHandle handle;
    const WorldEntity* a = controller != nullptr ? UsableEntity(*controller->GetTarget(&handle)) : nullptr;
    const WorldEntity* b = target != nullptr && Entity::GetUseData(target) != nullptr ? target : nullptr;
    if (a == nullptr || b == nullptr) return 2;
    // b's position in a's frame.
    const Vec4 v = Transform::InverseRotate(&a->transform, b->transform.position - a->transform.position);
    float yaw = std::fmod(std::atan2(v.x, v.z), kTwoPi);
    if (yaw < -kPi) yaw += kTwoPi;
    if (yaw > kPi) yaw -= kTwoPi;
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

void CharacterComponent19::Update() {
    if (controller == nullptr) return;
    if (controller->IsActive()) parameters = *controller->GetParameterBlock();
    controller->SetFlag(0);
    AnimActionPlayer::Update(&playerA);
    AnimActionPlayer::Update(&playerB);
    AnimActionPlayer::Update(&alignPlayer);
    AnimActionPlayer::Update(&turnPlayer);
    controller->Tick();
    if (controller->IsActive() && controller->IsComplete()) FinishUse();
    if (!controller->IsActive() && placementValid != 0) ClearPlacement();
}
