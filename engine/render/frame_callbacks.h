#pragma once

// The engine side of the small per-frame callbacks the game hands it: the render job's step
// slot with the per-view steps and named pass calls, component references and their step,
// the object sets an object is released from, the table of run-length records, and the
// per-entity debug components. Headless, each keeps what it was handed so a caller can see it.

#include <cstddef>
#include <cstdint>

#include "engine/render/view.h"
#include "engine/world/transform.h"

class WorldEntity;

// ---- render job step ----

struct RenderJobSteps {
    int64_t viewSteps[kViewCount];
    int64_t namedCalls;
    uint64_t lastNamedKey;
};
RenderJobSteps& GetRenderJobSteps();
// The engine's step of one view (0 to kViewCount - 1; others are ignored).
void StepRenderJobView(int32_t view);
// The engine call on the named render pass `key`.
void CallNamedRenderPass(uint64_t key);

using RenderJobStepHook = void (*)();
// The slot the render job stores its step callback in; null until registered.
RenderJobStepHook& RenderJobStepSlot();

// ---- component references ----

struct EngineComponent {
    uint32_t generation;  // bumped when the component is reused
    uint8_t live;
    int64_t steps;
};

// A generation-checked reference to an engine component (not entity_state.h's ComponentRef).
struct EngineComponentRef {
    EngineComponent* component;
    uint32_t generation;
};

// The component while it is live and still of the reference's generation; null otherwise.
EngineComponent* ResolveComponentRef(const EngineComponentRef& ref);
void StepEngineComponent(EngineComponent* component);

// A record with the component references the frame snapshot walks.
struct ComponentRefRecord {
    static constexpr int32_t kMaxRefs = 8;

    EngineComponentRef refs[kMaxRefs];
    int32_t count;
};

using ComponentWalkHook = void (*)(const ComponentRefRecord* record);
ComponentWalkHook& ComponentWalkSlot();

// ---- object release ----

// What the engine knows of an object it lets go of.
struct ReleasableObject {
    uint32_t handle;
};

namespace ObjectReleaseSets {
constexpr int32_t kHandleSetCount = 2;
constexpr int32_t kObjectSetCount = 4;

void AddHandle(int32_t set, uint32_t handle);
bool HasHandle(int32_t set, uint32_t handle);
void ReleaseHandle(int32_t set, uint32_t handle);
void Add(int32_t set, const ReleasableObject* object);
bool Contains(int32_t set, const ReleasableObject* object);
void Remove(int32_t set, const ReleasableObject* object);
// The engine byte that says the last two object sets are released late.
uint8_t& LateSetsByte();
void Reset();
}  // namespace ObjectReleaseSets

using ObjectReleaseCallback = void (*)(ReleasableObject* object);
struct ObjectReleaseCallbacks {
    ObjectReleaseCallback releaseHandle;
    ObjectReleaseCallback removeFromSets;
    ObjectReleaseCallback removeFromLateSets;
};
void SetObjectReleaseCallbacks(const ObjectReleaseCallbacks& callbacks);
const ObjectReleaseCallbacks& GetObjectReleaseCallbacks();
// Lets go of an object: runs the registered callbacks in order (a missing one is skipped).
void ReleaseEngineObjectEntry(ReleasableObject* object);

// ---- run-length records ----

struct RunLengthRecord {
    static constexpr size_t kByteCount = 152;

    uint64_t key;
    uint32_t counts[2];
    uint8_t bytes[kByteCount];
    uint8_t occupied;
};
static_assert(sizeof(RunLengthRecord) == 176);

// Open-addressed by key: home slot key mod capacity, then the next slots in turn.
struct RunLengthTable {
    RunLengthRecord* records;
    uint32_t capacity;
};
RunLengthTable* GetRunLengthTable();

struct ByteRun {
    uint32_t start;
    uint32_t length;
};
// The engine call that takes one run of non-zero bytes.
void HandByteRun(uint32_t start, uint32_t length);
constexpr int32_t kByteRunLogCapacity = 64;
int32_t GetByteRunCount();
const ByteRun* GetByteRuns();
void ResetByteRuns();

// ---- debug components ----

namespace DebugComponents {
void Attach(const WorldEntity* entity, void* component);
// The entity's debug component, or null.
void* Of(const WorldEntity* entity);
// The engine's debug step of a component seen from a view position.
void Step(void* component, const Vec4& viewPosition);
int64_t StepCount();
void* LastComponent();
Vec4 LastViewPosition();
void Reset();
}  // namespace DebugComponents
