/*
 * Keeps the state of one use at a time: the request, its phase, and the paused and complete marks.
 * SetRequest starts a use, Idle pauses it, SetActionKey completes it, and Stop, or Tick once the
 * target is gone, ends it. For placement, GetPlacementHint gives a key that ComputePlacement turns
 * into a transform, and DropHint releases the hint. GetTarget answers an empty handle while the
 * controller is inactive, even though the request itself is still stored.
 */
#include "entities/target_follow_controller.h"

#include <cstring>
#include <new>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/use_data.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"

void UseRequest::Init(UseRequest* request) {
    *request = UseRequest{};
}

void UseRequest::FromMessage(UseRequest* request, const NamedMessage& message) {
    Init(request);
    const int32_t count = message.argCount;
    if (count > 0) EventArg::GetHandle(message.Arg(0), &request->target);
    if (count > 1) request->kind = EventArg::GetInt32(message.Arg(1), 0);
    if (count > 2) request->mode = EventArg::GetInt32(message.Arg(2), 0);
    if (count > 3) EventArg::GetInt(message.Arg(3), &request->key, 0);
    if (count > 4) request->flag = EventArg::GetBool(message.Arg(4), false) ? 1 : 0;
    if (count > 5) EventArg::GetInt(message.Arg(5), &request->stopWord, 0);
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
    // This must follow the constructor, which sets the whole block to zero and would wipe the
    // defaults 0.5, 0.5 and 1.0.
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
    // The request is already stored here, but active and state keep their earlier values on this
    // return.
    if (!next.target.IsLive() || next.stopWord != 0) return;
    active = 1;
    // Modes 0 and 1 both start at kApproaching; mode 3 starts directly at kUsing.
    state = next.mode > kApproaching ? next.mode : kApproaching;
}

EntityHandle* TargetFollowController::GetTarget(EntityHandle* out) const {
    *out = IsActive() ? request.target : EntityHandle{};
    return out;
}

bool TargetFollowController::Idle() {
    // A second call while paused answers false, so a caller can tell whether it was the one that
    // paused the use.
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
    // Key 0 is stored too, but it leaves the complete mark as it was.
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
    // The range is half-open: an owner at oldLow moves by delta, one at oldHigh stays.
    if (at >= static_cast<const char*>(oldLow) && at < static_cast<const char*>(oldHigh))
        owner = reinterpret_cast<WorldEntity*>(reinterpret_cast<char*>(owner) + delta);
}

PlacementHint* TargetFollowController::GetPlacementHint(const PlacementQuery& query) {
    const UseData* data = Entity::GetUseData(query.target.Resolve());
    if (data == nullptr || data->placementKey == 0) return nullptr;
    // The answer points into the controller, so the next successful query overwrites the hint an
    // earlier caller still holds.
    hint.key = data->placementKey;
    hint.held = 1;
    return &hint;
}

Transform* TargetFollowController::ComputePlacement(Transform* out, uint64_t key, const Transform& anchor,
                                                    float /*zero*/) {
    const AnimClip* clip = AnimationComponent::GetResource(Entity::GetAnimationComponent(owner), key);
    *out = clip != nullptr ? AnimClip::SampleRootMotionEnd(clip, 1.0f, anchor) : anchor;
    return out;
}

void TargetFollowController::DropHint(PlacementHint* dropped, int32_t /*flag*/) {
    if (dropped == nullptr) return;
    dropped->held = 0;
    ++hintsDropped;
}

void TargetFollowController::SetUseName(const EntityHandle& target, const char* name) {
    useNameTarget = target;
    // The pointer is kept, not the characters, so the string must outlive its use here.
    useName = name;
}

// Works from its arguments alone; the pair kept by SetUseName is not read.
uint64_t* TargetFollowController::ResolveUseName(uint64_t* out, const EntityHandle& target,
                                                 const char* name) const {
    *out = target.IsLive() && name != nullptr && name[0] != '\0' ? HashName64(name) : 0;
    return out;
}

uint64_t TargetFollowController::HandleMessage(const NamedMessage& /*message*/, uint64_t key) {
    lastMessageKey = key;
    ++messages;
    return key;
}
