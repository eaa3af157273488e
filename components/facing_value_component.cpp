/*
 * Publishes the direction an owner is heading, seen from its own frame, through a typed value
 * object. Start creates that object and keeps a handle to it, Update resolves the handle and
 * rewrites the vector, and Release destroys the object. The handle is resolved anew on each use,
 * so an object that has gone away turns Update into a no-op.
 */
#include "components/facing_value_component.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/motion/heading_record.h"
#include "entities/base/class_registry.h"

namespace {

constexpr size_t kValueAlignment = 32;
constexpr float kFlatEpsilon = 1.0e-6f;
constexpr uint8_t kEntryKind = 2;

void* MakeFacingValue(void* /*argument*/, void* place) {
    return FacingValue::Create(place);
}

[[maybe_unused]] const bool g_facingValueRegistered =
    RegisterClass<FacingValue>(0xff9cb1fb0cf90579, kTypedValueType, sizeof(FacingValue), MakeFacingValue);

// 1 / sqrt(x) from the bit-level estimate, refined by one Newton step.
float ApproximateInverseSqrt(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5f3759df - (bits >> 1);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof r);
    // One step is accurate to about 0.2 percent: for x = 4 the estimate is near 0.483 and this
    // line brings it to about 0.499, against an exact 0.5. The directions built from it are
    // therefore close to unit length, not exactly so.
    return r * (1.5f - 0.5f * x * r * r);
}

}  // namespace

FacingValue* FacingValue::Create(void* memory) {
    void* block = memory;
    if (block == nullptr) {
        block = MemAllocAligned(sizeof(FacingValue), kValueAlignment);
        if (block == nullptr) return nullptr;
        std::memset(block, 0, sizeof(FacingValue));
    }
    return new (block) FacingValue();
}

void FacingValue::DestroyOwned(FacingValue* value) {
    if (value == nullptr) return;
    value->~FacingValue();
    MemFreeAligned(value, sizeof(FacingValue), kValueAlignment);
}

uint64_t FacingValue::GetValue(const FacingValue* value, TaggedVector* out) {
    out->value = value->value;
    out->typeTag = kValueTag;
    return kValueTag;
}

FacingValueComponent* FacingValueComponent::Create() {
    void* block = MemAlloc(sizeof(FacingValueComponent));
    return block != nullptr ? new (block) FacingValueComponent() : nullptr;
}

void FacingValueComponent::Start(WorldEntity* owner, int32_t b) {
    ComponentRoot::Start(owner, b);
    TypedObjectRequest request;
    TypedObjectRequest::Init(&request, kEntryName, owner);
    request.type = FacingValue::kType;
    request.floats[0] = -1.0f;
    request.floats[1] = -1.0f;
    request.kind = kEntryKind;
    TypedObject* object = TypedObject::Create(0, &request);
    // Emptied before the result is looked at, so a failed creation leaves HasEntry false and later
    // updates do nothing.
    entry = TypedHandle{};
    if (object != nullptr) {
        TypedObjectContainer* container = TypedObject::GetContainer(object);
        // The handle stores the object's byte distance from its container's base, together with
        // its id, instead of a raw pointer.
        const auto offset =
            reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(TypedObjects::Base(container));
        entry = TypedHandle{container, static_cast<int32_t>(offset), TypedObjectBase::GetId(object)};
    }
    // Fills the value at once, so a reader does not have to wait for the first regular update to
    // find a direction.
    Update();
}

FacingValue* FacingValueComponent::FindValue() const {
    // Two handles are followed in turn: the entry leads to the typed object, and that object's own
    // handle leads to the value.
    auto* object = static_cast<TypedObject*>(TypedHandle::Resolve(&entry));
    if (object == nullptr) return nullptr;
    return static_cast<FacingValue*>(TypedHandle::ResolveAs(&object->value, FacingValue::kType));
}

Vec4* FacingValueComponent::ComputeDirection(Vec4* out) const {
    *out = Vec4{};
    if (entity == nullptr) return out;
    const HeadingRecord* heading = Entity::GetHeadingRecord(entity);
    const Vec4 world =
        heading != nullptr ? heading->direction : Transform::Rotate(&entity->transform, {0, 0, 1, 0});
    // Without a heading record the owner's forward axis is turned into the world and back here,
    // which gives about (0, 0, 1).
    const Vec4 local = Transform::InverseRotate(&entity->transform, world);
    const Vec4 flat{local.x, 0.0f, local.z, 0.0f};
    const float squared = flat.x * flat.x + flat.z * flat.z;
    // The limit applies to the squared length, so a flat part of about 0.001 or shorter keeps the
    // zero written at the top and is not blown up into an arbitrary direction.
    if (squared > kFlatEpsilon) *out = flat * ApproximateInverseSqrt(squared);
    return out;
}

void FacingValueComponent::Update() {
    FacingValue* value = FindValue();
    if (value != nullptr) ComputeDirection(&value->value);
}

void FacingValueComponent::Release() {
    if (auto* object = static_cast<TypedObject*>(TypedHandle::Resolve(&entry))) TypedObject::Destroy(object);
    entry = TypedHandle{};
}
