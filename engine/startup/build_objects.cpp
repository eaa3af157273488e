/*
 * Backs the engine's build-time and per-frame objects with process-wide state that starts zeroed.
 * The getters hand out pointers to that state, which callers read and write directly, while the
 * step functions mostly store their arguments and count calls. Reference resolution runs in two
 * stages, from a reference to an object and from the object to its target. Nothing here locks.
 */
#include "engine/startup/build_objects.h"

#include <new>

namespace {

EngineOutputOptions g_output = {};
EngineDisplayState g_display = {};
EngineQueryCallbacks g_queryCallbacks = {};
EngineTickState g_tick = {};
EngineOptionFlags g_optionFlags = {};
uint32_t g_optionPageValues[3] = {};

struct ReferenceEntry {
    uint64_t reference;
    uint32_t x;
    uint32_t y;
    EngineReferencedObject* object;
};
ReferenceEntry g_references[EngineReferences::kCapacity] = {};
int32_t g_referenceCount = 0;
int32_t g_resolverUpdates = 0;

}  // namespace

EngineBuildObject* EngineBuildObject::Construct(void* block, uint32_t kind) {
    // Built in the caller's memory, which must be large enough and suitably aligned; the caller
    // keeps ownership. The empty braces zero the words whatever the block held.
    auto* object = new (block) EngineBuildObject{};
    object->kind = kind;
    object->constructed = 1;
    return object;
}

void ReleaseEngineObjectCall(EngineReleasableObject* object) {
    if (object != nullptr) ++object->releaseCalls;
}

EngineOutputOptions* GetEngineOutputOptions() {
    return &g_output;
}

void PassEngineOutputValue(EngineOutputOptions* options, int32_t value) {
    options->passedValue = value;
    ++options->valueCalls;
}

EngineDisplayState* GetEngineDisplayState() {
    return &g_display;
}

void ApplyEngineDisplayChange(int32_t kind) {
    // Kinds outside 0 to 2 are ignored, which keeps the index inside the array.
    if (kind >= 0 && kind < EngineDisplayState::kKinds) ++g_display.changes[kind];
}

void ApplyEngineKeyedDisplayChange(uint64_t key, int32_t value) {
    // Keyed changes share the last counter, so they add to the same total as plain changes of kind
    // 2.
    ++g_display.changes[EngineDisplayState::kKinds - 1];
    g_display.lastKey = key;
    g_display.lastValue = value;
}

EngineQueryCallbacks* GetEngineQueryCallbacks() {
    return &g_queryCallbacks;
}

namespace EngineReferences {

EngineReferencedObject* ResolveObject(uint64_t reference, uint32_t x, uint32_t y) {
    EngineReferencedObject* found = nullptr;
    for (int32_t i = 0; i < g_referenceCount && found == nullptr; ++i) {
        const ReferenceEntry& entry = g_references[i];
        // All three values must match; among equal entries the first added is found.
        if (entry.reference == reference && entry.x == x && entry.y == y) found = entry.object;
    }
    // Counted on a miss as well, so a full resolution through both stages adds two updates even
    // when it ends in null.
    ++g_resolverUpdates;
    return found;
}

EngineTarget* ResolveTarget(EngineReferencedObject* object) {
    ++g_resolverUpdates;
    return object != nullptr ? object->target : nullptr;
}

int32_t Updates() {
    return g_resolverUpdates;
}

bool AddForTests(uint64_t reference, uint32_t x, uint32_t y, EngineReferencedObject* object) {
    if (g_referenceCount >= kCapacity) return false;
    g_references[g_referenceCount++] = {reference, x, y, object};
    return true;
}

void ResetForTests() {
    g_referenceCount = 0;
    g_resolverUpdates = 0;
}

}  // namespace EngineReferences

EngineTickState* GetEngineTickState() {
    return &g_tick;
}

void EngineViewStep(ViewRecord* view, uint16_t entry) {
    view->state = entry;
    ++g_tick.viewSteps;
}

EngineOptionFlags* GetEngineOptionFlags() {
    return &g_optionFlags;
}

bool EngineOptionIs(uint64_t key, uint64_t value) {
    return g_optionFlags.key == key && g_optionFlags.value == value;
}

uint32_t* GetEngineOptionPageValues() {
    return g_optionPageValues;
}

void ResetBuildObjectsForTests() {
    // The array is cleared element by element because it cannot be assigned as a whole. The
    // objects below are overwritten in place, so pointers handed out earlier stay valid and see
    // the start values.
    for (uint32_t& value : g_optionPageValues) value = 0;
    g_output = {};
    g_display = {};
    g_queryCallbacks = {};
    g_tick = {};
    g_optionFlags = {};
    EngineReferences::ResetForTests();
}
