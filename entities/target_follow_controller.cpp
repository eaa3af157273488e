#include "entities/target_follow_controller.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

void UseRequest::Init(UseRequest* request) {
    *request = UseRequest{};
}

void UseParameterBlock::Init(UseParameterBlock* block) {
    std::memset(block, 0, sizeof(*block));
    block->defaults[0] = 0.5f;
    block->defaults[1] = 0.5f;
    block->defaults[2] = 1.0f;
}

TargetFollowController* TargetFollowController::Create() {
    void* block = MemAlloc(sizeof(TargetFollowController));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(TargetFollowController));
    auto* controller = new (block) TargetFollowController();
    UseParameterBlock::Init(&controller->parameters);
    return controller;
}

void TargetFollowController::Attach(WorldEntity* ownerEntity, void* listenerObject) {
    owner = ownerEntity;
    listener = listenerObject;
}

void TargetFollowController::SetRequest(const UseRequest& next) {
    request = next;
    paused = 0;
    complete = 0;
    actionKey = 0;
    if (!next.target.IsLive() || next.stopWord != 0) return;
    active = 1;
    state = next.mode > kApproaching ? next.mode : kApproaching;
}

EntityHandle* TargetFollowController::GetTarget(EntityHandle* out) const {
    *out = IsActive() ? request.target : EntityHandle{};
    return out;
}

bool TargetFollowController::Idle() {
    if (!IsActive() || paused != 0) return false;
    paused = 1;
    return true;
}

void TargetFollowController::Stop(int32_t /*flag*/) {
    active = 0;
    state = kNone;
    paused = 0;
    complete = 0;
}

void TargetFollowController::Tick() {
    if (IsActive() && !request.target.IsLive()) Stop(0);
}

void TargetFollowController::SetActionKey(uint64_t key) {
    actionKey = key;
    if (IsActive() && key != 0) complete = 1;
}

void TargetFollowController::Reset() {
    Stop(0);
    request.target.Clear();
    actionKey = 0;
    UseParameterBlock::Init(&parameters);
}

void TargetFollowController::Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh) {
    const auto* at = reinterpret_cast<const char*>(owner);
    if (at >= static_cast<const char*>(oldLow) && at < static_cast<const char*>(oldHigh))
        owner = reinterpret_cast<WorldEntity*>(reinterpret_cast<char*>(owner) + delta);
}
