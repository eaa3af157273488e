/*
 * Gives a follower a destination that tracks a bound object or a set location. Bind and SetTarget
 * refresh the stored position through Track; later movement of the object shows in it only after
 * another Track. Bind registers the target under an object id, and Stop, which Destroy also runs,
 * takes it out again.
 */
#include "engine/navigation/object_follow_target.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

ObjectFollowTarget* ObjectFollowTarget::Create() {
    void* block = MemAllocAligned(sizeof(ObjectFollowTarget), alignof(ObjectFollowTarget));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ObjectFollowTarget));
    return new (block) ObjectFollowTarget{};
}

void ObjectFollowTarget::Destroy(ObjectFollowTarget* followTarget) {
    if (followTarget == nullptr) return;
    // Must come before the memory goes, or the registry would keep an id for a freed target.
    Stop(followTarget);
    followTarget->~ObjectFollowTarget();
    MemFreeAligned(followTarget, sizeof(ObjectFollowTarget), alignof(ObjectFollowTarget));
}

ObjectFollowTarget* ObjectFollowTarget::Bind(ObjectFollowTarget* followTarget, const EngineObject* object) {
    followTarget->bound = object;
    followTarget->kind = kWorldKind;
    // Id 0 means not yet registered. Binding to another object keeps the id, so requests that name
    // it still find this target; binding to null keeps it too, but IsValid then fails.
    if (object != nullptr && followTarget->id == 0) ObjectId::Make(followTarget);
    Track(followTarget);
    return followTarget;
}

void ObjectFollowTarget::SetTarget(ObjectFollowTarget* followTarget, const LocationRef& location) {
    followTarget->target = location;
    Track(followTarget);
}

void ObjectFollowTarget::ApplySetting(ObjectFollowTarget* followTarget, const FollowSetting& setting,
                                      uint8_t flag) {
    followTarget->setting = setting;
    // The argument overrides the flag that came inside the setting.
    followTarget->setting.flag = flag;
}

bool ObjectFollowTarget::IsValid(const ObjectFollowTarget* followTarget) {
    const EngineObject* object = followTarget->bound;
    // The bound object's id must still resolve to that same address; an id that finds nothing or
    // another object makes the target invalid.
    return object != nullptr && EngineObject::IsValid(object) && ObjectId::Resolve(object->id) == object &&
           EngineObject::IsValid(followTarget);
}

Vec4 ObjectFollowTarget::GetPosition(const ObjectFollowTarget* followTarget) {
    if (LocationRef::IsValid(followTarget->target)) return LocationRef::GetPosition(followTarget->target);
    // With neither a valid location nor a bound object, the last tracked position stands, as after
    // Stop.
    return followTarget->bound != nullptr ? followTarget->bound->position : followTarget->position;
}

void ObjectFollowTarget::Track(ObjectFollowTarget* followTarget) {
    followTarget->position = GetPosition(followTarget);
}

void ObjectFollowTarget::Stop(ObjectFollowTarget* followTarget) {
    followTarget->bound = nullptr;
    if (followTarget->id != 0) ObjectId::Forget(followTarget);
}

void ObjectFollowTarget::Relocate(ObjectFollowTarget* followTarget, ptrdiff_t delta, const void* low,
                                  const void* high) {
    const auto at = reinterpret_cast<uintptr_t>(followTarget->bound);
    // The range is half open: for 0x1000 to 0x2000 and delta 0x100, 0x1800 becomes 0x1900 while
    // 0x2000 stays.
    if (at >= reinterpret_cast<uintptr_t>(low) && at < reinterpret_cast<uintptr_t>(high))
        followTarget->bound = reinterpret_cast<const EngineObject*>(at + delta);
}
