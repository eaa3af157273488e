#pragma once

// Animation values kept by name and applied to an animation component: a float goes to the
// graph parameter of its name, where the component has one; a 64-bit value becomes the
// component's override value under its name.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

struct AnimationComponent;

struct KeyedAnimValue {
    uint64_t key;
    float value;
    uint64_t word;   // the 64-bit value, when the entry holds one
    uint8_t isWord;  // the entry holds `word`, not `value`
};

struct KeyedValueSet {
    static constexpr int32_t kCapacity = 32;
    KeyedAnimValue entries[kCapacity];
    int32_t count;
    uint32_t updates;  // frames the set was updated for
    Vec4 direction;    // the direction the owner travels, as the set was last told
    // Where the entries live (null: `entries`) and how many may be kept (0: kCapacity, -1:
    // none, once released). A set moved with its owner's block must be relocated, or it keeps
    // writing the old block.
    KeyedAnimValue* storage;
    int32_t capacity;

    static void SetDirection(KeyedValueSet* set, const Vec4& direction) { set->direction = direction; }

    // Empty, keeping at most `capacity` entries (at most kCapacity), in the set's own storage.
    static void Init(KeyedValueSet* set, int32_t capacity);
    // Empty again; nothing may be kept until the next Init.
    static void Release(KeyedValueSet* set);
    // After the set's block was copied: storage that lay in [oldBegin, oldEnd) moves by delta.
    static void Relocate(KeyedValueSet* set, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    // A new key past the capacity is not kept.
    static void Set(KeyedValueSet* set, uint64_t key, float value);
    static void SetWord(KeyedValueSet* set, uint64_t key, uint64_t value);
    // False for a key the set lacks or that holds the other kind of value.
    static bool Get(const KeyedValueSet* set, float* out, uint64_t key);
    static bool GetWord(const KeyedValueSet* set, uint64_t* out, uint64_t key);
    static void Remove(KeyedValueSet* set, uint64_t key);
    // The same, and the component's override value under the key is withdrawn.
    static void Remove(KeyedValueSet* set, AnimationComponent* animation, uint64_t key);
    // Every value to the component; nothing for a null component.
    static void Apply(const KeyedValueSet* set, AnimationComponent* animation);
    // The once-a-frame step: the values are applied again.
    static void Update(KeyedValueSet* set, AnimationComponent* animation);
};
