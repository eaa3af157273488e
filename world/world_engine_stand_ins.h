#pragma once

// Engine calls the world update makes that the engine layer does not give yet: the far
// mark, entity tags, retirement readiness, sync records and the animation binding. Each
// keeps the state a caller could observe, so tests can read and set it.

#include <cstdint>

#include "engine/entity.h"

// An engine byte several frame and world steps test.
extern uint8_t EngineModeFlag;

// The entity's sync record: a value compared with a threshold before retirement.
struct SyncRecord {
    float value;
};

// A reference to another component, resolved through the engine.
struct ComponentRef {
    void* target;

    static void* Resolve(const ComponentRef* ref) { return ref->target; }
};

// The component the animation binding attaches to.
struct BindingComponent {
    uint32_t flags;
    ComponentRef ref;
};

struct AnimationBinding {
    BindingComponent* component;

    static AnimationBinding* Construct(void* memory);
    static void Bind(AnimationBinding* binding, BindingComponent* component);
};

// An entity's animation component, holding its bindings by key.
struct AnimationComponent {
    static constexpr uint32_t kMaxBindings = 8;

    struct Entry {
        uint64_t key;
        AnimationBinding* binding;
    };
    Entry bindings[kMaxBindings];
    uint32_t count;

    static void AddBinding(AnimationComponent* component, uint64_t key, AnimationBinding* binding);
    static AnimationBinding* FindBinding(const AnimationComponent* component, uint64_t key);
};

namespace Entity {

void SetFar(WorldEntity* entity, bool far);
bool IsFar(const WorldEntity* entity);
bool WasMarked(const WorldEntity* entity);  // whether SetFar was ever called on it

void PrepareRetirement(WorldEntity* entity);
bool IsReadyForRetirement(const WorldEntity* entity);
SyncRecord* GetSyncRecord(const WorldEntity* entity);
BindingComponent* GetBindingComponent(const WorldEntity* entity);
AnimationComponent* GetAnimationComponent(const WorldEntity* entity);

// What the engine holds for an entity, set by tests and by spawning code.
void SetSyncRecord(const WorldEntity* entity, SyncRecord* record);
void SetBindingComponent(const WorldEntity* entity, BindingComponent* component);
void SetAnimationComponent(const WorldEntity* entity, AnimationComponent* component);
void AddTag(const WorldEntity* entity, uint64_t tag);
// Forgets everything held for the entity.
void ForgetState(const WorldEntity* entity);

}  // namespace Entity

bool HasTag(const WorldEntity* entity, uint64_t tag);
