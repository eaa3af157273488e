#include "components/character_component19.h"

#include <cstring>
#include <new>

#include "character/class/character.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/use_data.h"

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

}  // namespace

CharacterComponent19::~CharacterComponent19() {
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

void CharacterComponent19::StartBoarding(const EntityHandle& /*handle*/) {}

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
