#pragma once

// The facing value: a small component that publishes its owner's heading in the owner's own
// horizontal frame as a typed value object, created on start, refreshed every update and
// destroyed on release. Consumers read it through the value object's typed getter.

#include <cstdint>

#include "engine/world/component_root.h"
#include "engine/world/transform.h"
#include "engine/world/typed_object.h"

// A vector read from a typed value object, with the tag of its value type.
struct TaggedVector {
    Vec4 value;
    uint64_t typeTag = 0;
};

class FacingValue : public TypedObjectBase {
public:
    static constexpr uint64_t kType = 0xff9cb1fb0cf90579;
    static constexpr uint64_t kValueTag = 0x634d634878069316;

    // Builds in `memory`, or with null in a zero-filled 32-byte aligned block of its own; null
    // when that block cannot be had.
    static FacingValue* Create(void* memory);
    // Frees a value Create allocated itself.
    static void DestroyOwned(FacingValue* value);
    // out := the value vector, tagged; returns the tag.
    static uint64_t GetValue(const FacingValue* value, TaggedVector* out);

    static inline ClassDescriptor descriptor{};
    Vec4 value;
};

class FacingValueComponent : public ComponentRoot {
public:
    static constexpr uint64_t kEntryName = 0x19097f51417c39d2;

    // A new component from the current heap with an empty entry, or null.
    static FacingValueComponent* Create();

    void Start(WorldEntity* owner, int32_t b) override;
    void Update() override;
    // Destroys the entry when it still resolves, then empties the handle.
    void Release();
    bool HasEntry() const { return entry.container != nullptr; }
    bool IsBusy() const override { return ComponentRoot::IsBusy(); }
    // out := the owner's heading in its own frame, flat and of unit length, or zero when the
    // heading runs along the owner's up axis.
    Vec4* ComputeDirection(Vec4* out) const;
    // The value object the entry holds, or null when the entry or its value is gone.
    FacingValue* FindValue() const;

    TypedHandle entry;
};
