/*
 * Keeps, in file-scope state, what the per-frame callbacks hand to the engine, and lets callers
 * read it back. Most calls only count or store; control leaves through the release callbacks,
 * while the step and walk hooks are just slots handed out by reference. Releasing an object runs
 * up to three registered callbacks, and the handle and object sets are separate functions that
 * such callbacks can use. The sets, the byte runs and the debug components each have their own
 * mutex, held only inside a single call.
 */
#include "engine/render/frame_callbacks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

RenderJobSteps g_renderJobSteps = {};
RenderJobStepHook g_renderJobStep = nullptr;
ComponentWalkHook g_componentWalk = nullptr;

// Not recursive: a function holding it must not call another ObjectReleaseSets function.
std::mutex g_setsMutex;
std::vector<uint32_t> g_handleSets[ObjectReleaseSets::kHandleSetCount];
std::vector<const ReleasableObject*> g_objectSets[ObjectReleaseSets::kObjectSetCount];
uint8_t g_lateSetsByte = 0;
ObjectReleaseCallbacks g_releaseCallbacks = {};

RunLengthTable g_runLengthTable = {};
std::mutex g_runMutex;
ByteRun g_runs[kByteRunLogCapacity];
int32_t g_runCount = 0;

std::mutex g_debugMutex;
std::map<const WorldEntity*, void*> g_debugComponents;
int64_t g_debugSteps = 0;
void* g_lastDebugComponent = nullptr;
Vec4 g_lastViewPosition = {};

bool ValidHandleSet(int32_t set) {
    return set >= 0 && set < ObjectReleaseSets::kHandleSetCount;
}

bool ValidObjectSet(int32_t set) {
    return set >= 0 && set < ObjectReleaseSets::kObjectSetCount;
}

// Removes every copy, since the add functions do not check for duplicates. With {5, 7, 5} and
// value 5, remove moves 7 to the front and erase cuts the tail, leaving {7}. A value that is not
// present changes nothing.
template <typename T>
void EraseValue(std::vector<T>& values, T value) {
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

}  // namespace

RenderJobSteps& GetRenderJobSteps() {
    return g_renderJobSteps;
}

void StepRenderJobView(int32_t view) {
    if (view < 0 || view >= kViewCount) return;
    g_renderJobSteps.viewSteps[view]++;
}

void CallNamedRenderPass(uint64_t key) {
    g_renderJobSteps.namedCalls++;
    g_renderJobSteps.lastNamedKey = key;
}

RenderJobStepHook& RenderJobStepSlot() {
    return g_renderJobStep;
}

EngineComponent* ResolveComponentRef(const EngineComponentRef& ref) {
    EngineComponent* component = ref.component;
    // The generation catches a slot that is live again for another use: a reference taken at
    // generation 3 resolves to null once the component is at 4. The component is read to find this
    // out, so its memory must outlive every reference to it.
    if (component == nullptr || component->live == 0 || component->generation != ref.generation)
        return nullptr;
    return component;
}

void StepEngineComponent(EngineComponent* component) {
    component->steps++;
}

ComponentWalkHook& ComponentWalkSlot() {
    return g_componentWalk;
}

namespace ObjectReleaseSets {

void AddHandle(int32_t set, uint32_t handle) {
    if (!ValidHandleSet(set)) return;
    std::lock_guard lock(g_setsMutex);
    g_handleSets[set].push_back(handle);
}

bool HasHandle(int32_t set, uint32_t handle) {
    if (!ValidHandleSet(set)) return false;
    std::lock_guard lock(g_setsMutex);
    const std::vector<uint32_t>& handles = g_handleSets[set];
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void ReleaseHandle(int32_t set, uint32_t handle) {
    if (!ValidHandleSet(set)) return;
    std::lock_guard lock(g_setsMutex);
    EraseValue(g_handleSets[set], handle);
}

void Add(int32_t set, const ReleasableObject* object) {
    if (!ValidObjectSet(set)) return;
    std::lock_guard lock(g_setsMutex);
    g_objectSets[set].push_back(object);
}

// Compares addresses, not handles, and never dereferences the object.
bool Contains(int32_t set, const ReleasableObject* object) {
    if (!ValidObjectSet(set)) return false;
    std::lock_guard lock(g_setsMutex);
    const std::vector<const ReleasableObject*>& objects = g_objectSets[set];
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

void Remove(int32_t set, const ReleasableObject* object) {
    if (!ValidObjectSet(set)) return;
    std::lock_guard lock(g_setsMutex);
    EraseValue(g_objectSets[set], object);
}

uint8_t& LateSetsByte() {
    return g_lateSetsByte;
}

// Empties the sets and clears the late byte; registered release callbacks stay in place.
void Reset() {
    std::lock_guard lock(g_setsMutex);
    for (std::vector<uint32_t>& handles : g_handleSets) handles.clear();
    for (std::vector<const ReleasableObject*>& objects : g_objectSets) objects.clear();
    g_lateSetsByte = 0;
}

}  // namespace ObjectReleaseSets

void SetObjectReleaseCallbacks(const ObjectReleaseCallbacks& callbacks) {
    g_releaseCallbacks = callbacks;
}

const ObjectReleaseCallbacks& GetObjectReleaseCallbacks() {
    return g_releaseCallbacks;
}

void ReleaseEngineObjectEntry(ReleasableObject* object) {
    // Works on a copy, so a callback that registers new callbacks does not alter the release under
    // way. No set lock is held here, which lets the callbacks call ReleaseHandle and Remove.
    const ObjectReleaseCallbacks callbacks = g_releaseCallbacks;
    if (callbacks.releaseHandle != nullptr) callbacks.releaseHandle(object);
    if (callbacks.removeFromSets != nullptr) callbacks.removeFromSets(object);
    if (callbacks.removeFromLateSets != nullptr) callbacks.removeFromLateSets(object);
}

RunLengthTable* GetRunLengthTable() {
    return &g_runLengthTable;
}

void HandByteRun(uint32_t start, uint32_t length) {
    std::lock_guard lock(g_runMutex);
    // A full log keeps its first entries, but the count goes on rising: after 70 runs it is 70
    // with 64 stored. Readers must limit their index to kByteRunLogCapacity.
    if (g_runCount < kByteRunLogCapacity) g_runs[g_runCount] = {start, length};
    g_runCount++;
}

int32_t GetByteRunCount() {
    std::lock_guard lock(g_runMutex);
    return g_runCount;
}

const ByteRun* GetByteRuns() {
    return g_runs;
}

void ResetByteRuns() {
    std::lock_guard lock(g_runMutex);
    // Old entries stay in the array; only the count marks them as stale.
    g_runCount = 0;
}

namespace DebugComponents {

void Attach(const WorldEntity* entity, void* component) {
    std::lock_guard lock(g_debugMutex);
    // A null component detaches the entity, so the map never holds null values.
    if (component == nullptr) {
        g_debugComponents.erase(entity);
        return;
    }
    g_debugComponents[entity] = component;
}

void* Of(const WorldEntity* entity) {
    std::lock_guard lock(g_debugMutex);
    // Uses find because operator[] would insert a null entry for an unknown entity.
    const auto found = g_debugComponents.find(entity);
    return found == g_debugComponents.end() ? nullptr : found->second;
}

void Step(void* component, const Vec4& viewPosition) {
    std::lock_guard lock(g_debugMutex);
    g_debugSteps++;
    g_lastDebugComponent = component;
    g_lastViewPosition = viewPosition;
}

int64_t StepCount() {
    std::lock_guard lock(g_debugMutex);
    return g_debugSteps;
}

void* LastComponent() {
    std::lock_guard lock(g_debugMutex);
    return g_lastDebugComponent;
}

Vec4 LastViewPosition() {
    std::lock_guard lock(g_debugMutex);
    return g_lastViewPosition;
}

void Reset() {
    std::lock_guard lock(g_debugMutex);
    // Drops the pointers only; the components themselves are not freed.
    g_debugComponents.clear();
    g_debugSteps = 0;
    g_lastDebugComponent = nullptr;
    g_lastViewPosition = {};
}

}  // namespace DebugComponents
