#pragma once

// What the engine keeps about an entity beside the entity itself: the far mark, tags,
// retirement readiness, the sync record, the binding component and the animation
// component. Each keeps the state a caller could observe, so tests can read and set it.

#include <cstdint>

#include "engine/world/entity.h"

struct AnimationComponent;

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

// The component an animation binding attaches to.
struct BindingComponent {
    uint32_t flags;
    ComponentRef ref;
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
// Gives the entity an animation component the engine owns (freed when the entity's state is
// forgotten); the one it already owns when called again; null when memory runs out.
AnimationComponent* CreateAnimationComponent(const WorldEntity* entity);
// The record of the engine's mover that carries the entity, or null.
void* GetMoverRecord(const WorldEntity* entity);
void SetMoverRecord(const WorldEntity* entity, void* record);
// The entity as a trackable entity: its actor interface, null for null or a non-actor.
inline WorldEntity* CastToTrackable(WorldEntity* entity) {
    return entity != nullptr ? entity->GetActor() : nullptr;
}
// The entity when it is an item entity (one marked so), else null; null for null.
WorldEntity* GetItem(WorldEntity* entity);
void MarkAsItem(const WorldEntity* entity, bool item);
void AddTag(const WorldEntity* entity, uint64_t tag);
// Whether the engine holds the entity's streamed state as ready (set by the engine's stream
// side; false until then).
bool IsStreamReady(const WorldEntity* entity);
void SetStreamReady(WorldEntity* entity, bool ready);
// Forgets everything held for the entity.
void ForgetState(const WorldEntity* entity);

}  // namespace Entity

bool HasTag(const WorldEntity* entity, uint64_t tag);
