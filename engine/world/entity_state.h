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
// ---- what the engine answers about an entity's situation ----
// The entity's effect source: the point its effect reaches to and the entity that set it off.
// False while the entity has no source, or a source without a reach point.
struct EffectSourceRecord {
    Vec4 reachPoint;
    uint8_t hasReachPoint;
    EntityHandle instigator;
};
bool GetEffectSource(const WorldEntity* entity, Vec4* reachPoint, EntityHandle* instigator);
void SetEffectSource(const WorldEntity* entity, const EffectSourceRecord& source);
// The value of the entity's source object; false while it has none.
bool GetSourceValue(const WorldEntity* entity, float* out);
void SetSourceValue(const WorldEntity* entity, float value);
// The entity's uniform scale (1 until set).
float GetScale(const WorldEntity* entity);
void SetScale(const WorldEntity* entity, float scale);
// A block the engine laid out as part of the entity's memory (a controller built for it), so
// fields inside it are addressed from the entity as its own are; null and 0 until set, and a
// null block clears it.
struct AttachedBlock {
    const void* begin = nullptr;
    uint64_t size = 0;
};
AttachedBlock GetAttachedBlock(const WorldEntity* entity);
void SetAttachedBlock(const WorldEntity* entity, const void* begin, uint64_t size);
// The point the engine aims at on the entity; false while the engine's test for it fails.
bool GetEnginePoint(const WorldEntity* entity, Vec4* out);
void SetEnginePoint(const WorldEntity* entity, const Vec4& point);
// The engine's count for the entity and its use count; 0 until set.
int32_t GetEngineCount(const WorldEntity* entity);
void SetEngineCount(const WorldEntity* entity, int32_t count);
int32_t GetUseCount(const WorldEntity* entity);
void SetUseCount(const WorldEntity* entity, int32_t count);
// The entity's numbered properties; 0 until set.
int64_t GetProperty(const WorldEntity* entity, int32_t index);
void SetProperty(const WorldEntity* entity, int32_t index, int64_t value);
// The engine's concealment term for the entity (what its surroundings add to its own
// concealment); 0 until set.
float GetConcealmentTerm(const WorldEntity* entity);
void SetConcealmentTerm(const WorldEntity* entity, float term);
// The posture id the game last handed over for the entity, and how often it did; 0 and 0
// until then.
void SetPostureId(const WorldEntity* entity, uint16_t id);
uint16_t GetPostureId(const WorldEntity* entity);
uint32_t GetPostureSetCount(const WorldEntity* entity);
// The engine's override of the entity's own drive: begin and end move a depth (never below
// 0); a refresh has the engine read the entity's state again, counted.
void BeginEngineOverride(const WorldEntity* entity);
void EndEngineOverride(const WorldEntity* entity);
int32_t GetEngineOverrideDepth(const WorldEntity* entity);
void RefreshEngineState(const WorldEntity* entity);
uint32_t GetEngineRefreshCount(const WorldEntity* entity);
// Forgets everything held for the entity.
void ForgetState(const WorldEntity* entity);

}  // namespace Entity

bool HasTag(const WorldEntity* entity, uint64_t tag);
