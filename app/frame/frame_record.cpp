/*
 * Carries the frame loop's work around render workers, small engine objects, per-frame callbacks
 * and shutdown. Worker memory follows one path: RenderWorkerSetupJob fills the snapshot's two
 * tables from the render heap, resets and registers the states, then hands out the nodes, and
 * ReleaseRenderWorkers must later get the same worker count to give the blocks back. The Register
 * routines store the callbacks in engine slots. The current render submission is one process-wide
 * pointer, which its release clears.
 */
#include "app/frame/frame_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/memory/memory.h"
#include "engine/render/frame.h"
#include "engine/render/frame_callbacks.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/startup/engine_main.h"
#include "engine/world/developer_selection.h"
#include "entities/appstate/app_state.h"
#include "options/tiered_records.h"

namespace {

// Clamp written with comparisons that send a NaN to 0 rather than into the byte conversion.
uint8_t ColorComponentToByte(float x) {
    float v = x > 0.0f ? x : 0.0f;
    v = v < kColorUnit ? v : kColorUnit;
    // The cast truncates, so 0.5 gives 127.5 and then 127; a component must be 1.0 or more to
    // reach 255.
    return static_cast<uint8_t>(v * kColorByteScale);
}

constexpr size_t kRenderHeapAlignment = 16;
constexpr int32_t kEngineObjectRequestKind = 36;
constexpr int32_t kTimingScopeIds[2] = {116, 117};

void* RenderHeapAlloc(size_t size) {
    return AllocFrameMemory(kRenderWorkerHeapId, size, kRenderHeapAlignment);
}

void RenderHeapFree(void* block, size_t size) {
    const HeapTag tag = {kRenderWorkerHeapId, 0};
    MemFreeTagged(block, size, &tag, kRenderHeapAlignment);
}

RenderWorkerState* MakeRenderWorkerState() {
    static_assert(sizeof(RenderWorkerState) <= kRenderWorkerStateBytes);
    void* memory = RenderHeapAlloc(kRenderWorkerStateBytes);
    if (memory == nullptr) return nullptr;
    // Clears the whole allocation, which is larger than the struct, so the use count and the slot
    // generations start at 0 and the first ResetRenderWorker takes them to 1.
    std::memset(memory, 0, kRenderWorkerStateBytes);
    auto* state = static_cast<RenderWorkerState*>(memory);
    state->links[0] = nullptr;
    state->links[1] = nullptr;
    state->block = RenderHeapAlloc(kRenderWorkerBlockBytes);
    if (state->block == nullptr) {
        // A state leaves here with its block or not at all; ReleaseRenderWorkers relies on this
        // when it frees the block of a non-null state.
        RenderHeapFree(memory, kRenderWorkerStateBytes);
        return nullptr;
    }
    return state;
}

// Indexes workerStates without a bound of its own, so the count must already be cut to
// kMaxWorkers.
void HandNodesToWorkers(const RenderWorkerSetup& setup) {
    for (const RenderSnapshotNode* node = setup.snapshot->nodes; node != nullptr; node = node->next) {
        uint32_t mask = 1;
        for (int32_t i = 0; i < setup.workerCount; ++i) {
            RenderWorkerState* state = setup.snapshot->workerStates[i];
            if ((node->workerMask & mask) != 0 && state != nullptr) AddRenderNode(setup.context, i, node);
            // Rotates rather than shifts, so the bit comes back to 0 after 31: workers 1 and 33
            // both test bit 1. It moves on for a worker without a state too, which keeps bit and
            // index in step.
            mask = (mask << 1) | (mask >> 31);
        }
    }
}

// Takes the allocator's result as it comes, null included, so both makers can pass it straight in.
EngineDataObject* BuildEngineObject(void* block, uint64_t argument) {
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(EngineDataObject));
    EngineDataObject* object = EngineDataObject::Construct(block);
    EngineDataObject::Init(object, EngineDataObject::kDataSize, argument);
    return object;
}

RenderSubmission* g_renderSubmission = nullptr;

// Home slot key mod capacity, then linear probing; an empty slot ends the search.
const RunLengthRecord* FindRunLengthRecord(const RunLengthTable& table, uint64_t key) {
    // A capacity of 0 has to be caught here, before the modulo below divides by it.
    if (table.records == nullptr || table.capacity == 0) return nullptr;
    const uint64_t home = key % table.capacity;
    // At most one pass over the table, so a full table without the key still ends. With capacity
    // 8, key 23 starts at slot 7 and goes on to 0, 1 and so forth.
    for (uint64_t probe = 0; probe < table.capacity; ++probe) {
        const RunLengthRecord& slot = table.records[(home + probe) % table.capacity];
        if (slot.occupied == 0) return nullptr;
        if (slot.key == key) return &slot;
    }
    return nullptr;
}

}  // namespace

uint8_t* ColorToRGBA8(uint8_t* out, const float* colour) {
    // All four components are converted before the first write, so the result is right even when
    // out overlaps the colour's own memory.
    const uint8_t alpha = ColorComponentToByte(colour[3]);
    const uint8_t red = ColorComponentToByte(colour[0]);
    const uint8_t green = ColorComponentToByte(colour[1]);
    const uint8_t blue = ColorComponentToByte(colour[2]);
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    out[3] = alpha;
    return out;
}

SettingsWithTransform* SettingsWithTransform::Init(SettingsWithTransform* record) {
    // Has to come first, as it wipes the whole record; the lines after it set the fields whose
    // start value is not zero.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->spawnRange = 200.0f;
    record->spawnLimit = -1.0f;
    record->spawnScale = 1.0f;
    Transform::InitIdentity(&record->spawnTransform);
    record->spawnIndex = -1;
    return record;
}

// The links array and the block stay as they are, so a worker keeps its memory over a reset.
void ResetRenderWorker(RenderWorkerState* state) {
    state->endMarker = -1;
    for (int32_t& marker : state->markers) marker = -1;
    state->useFields[0] = 0;
    state->useFields[1] = 0;
    state->link = nullptr;
    state->firstWord = 0;
    state->useCount += 1;
    for (RenderWorkerState::Slot& slot : state->slots) {
        slot.flag = 0;
        slot.generation += 1;
    }
}

uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high) {
    // The upper bound is applied last and wins when the bounds cross: value 5 with low 10 and high
    // 7 gives 7.
    return std::min(std::max(value, low), high);
}

void BitsetAndNot(uint64_t* out, const uint64_t* a, const uint64_t* b) {
    // Each word is read before it is written, so out may be the same array as a or b;
    // WalkSetDifference uses this to subtract in place.
    for (int32_t i = 0; i < kBitsetWords; ++i) out[i] = a[i] & ~b[i];
}

void SetLowHalfSentinel(uint32_t* out) {
    *out = 0xffff0000u;
}

float TicksToSecondsAlt(uint64_t ticks) {
    const uint64_t frequency = GetTickFrequencyAlt();
    // Whole seconds are split off in integers, so a large tick count does not cost the fraction
    // its precision before the division. With a frequency of 10000000, 25000000 ticks give 2 whole
    // and 5000000 left, so 0.5 + 2 = 2.5. The frequency must not be 0.
    const uint64_t whole = ticks / frequency;
    const uint64_t remainder = ticks - whole * frequency;
    return static_cast<float>(remainder) / static_cast<float>(frequency) + static_cast<float>(whole);
}

void CopyStateWords(uint16_t* out) {
    out[0] = EngineStateWords[0];
    out[1] = EngineStateWords[1];
}

void ScopedNamedLock::Unlock(ScopedNamedLock* guard) {
    if (guard->mutex == nullptr) return;
    Mutex::Unlock(guard->mutex);
    // Forgetting the mutex is what turns a second call into a no-op.
    guard->mutex = nullptr;
}

void GlobalLockGuard::Unlock(GlobalLockGuard* guard) {
    if (guard->lock == nullptr) return;
    GlobalLock::Unlock(guard->lock);
    guard->lock = nullptr;
}

void WalkSetDifference(Simulation* simulation, void (*callback)(uint32_t, void*), void* context) {
    static_assert(kBitsetWords == kSimulationSetWords);
    // The difference is built in a local array, so the simulation's own sets stay unchanged and
    // the walk does not run over them directly.
    uint64_t set[kBitsetWords];
    BitsetAndNot(set, simulation->objectSets[1], simulation->objectSets[0]);
    BitsetAndNot(set, set, simulation->objectSets[2]);
    Simulation::WalkSetMembers(set, callback, context);
}

void RenderWorkerSetupJob(uint64_t setupRecord) {
    const RenderWorkerSetup& setup = *reinterpret_cast<const RenderWorkerSetup*>(setupRecord);
    RenderWorkerSnapshot* snapshot = setup.snapshot;
    const int32_t count = std::min(setup.workerCount, RenderWorkerSnapshot::kMaxWorkers);
    for (int32_t i = 0; i < count; ++i) {
        snapshot->workerBuffers[i] = RenderHeapAlloc(kRenderWorkerBufferBytes);
        // A missing buffer skips just its initialisation; the loop below still tries to make that
        // worker's state, so the two tables can differ in which entries are null.
        if (snapshot->workerBuffers[i] == nullptr) continue;
        InitialiseRenderWorkerBuffer(setup.context, snapshot->workerBuffers[i], snapshot->renderValue, i);
    }
    for (int32_t j = 0; j < count; ++j) {
        RenderWorkerState* state = MakeRenderWorkerState();
        // Stored even when null, because the node hand-out and the release both test this entry.
        snapshot->workerStates[j] = state;
        if (state == nullptr) continue;
        ResetRenderWorker(state);
        SetUpRenderWorkerState(setup.context, state, snapshot->settingsValue);
        RegisterRenderWorker(setup.context, state);
        // The block is 2048 bytes, so the callback has room for 512 floats.
        if (setup.callback != nullptr)
            setup.callback(snapshot->frame, j, state, snapshot->settingsValue,
                           static_cast<float*>(state->block));
    }
    // Runs after the loop so that every state that could be made is registered before a node
    // reaches it, and passes the cut count rather than the one in the set-up record.
    HandNodesToWorkers({snapshot, count, setup.context, setup.callback});
}

void ReleaseRenderWorkers(RenderWorkerSnapshot* snapshot, int32_t workerCount) {
    const int32_t count = std::min(workerCount, RenderWorkerSnapshot::kMaxWorkers);
    for (int32_t i = 0; i < count; ++i) {
        RenderHeapFree(snapshot->workerBuffers[i], kRenderWorkerBufferBytes);
        snapshot->workerBuffers[i] = nullptr;
        RenderWorkerState* state = snapshot->workerStates[i];
        if (state == nullptr) continue;
        // The block goes before the state, since its address is read from the state.
        RenderHeapFree(state->block, kRenderWorkerBlockBytes);
        RenderHeapFree(state, kRenderWorkerStateBytes);
        snapshot->workerStates[i] = nullptr;
    }
}

EngineDataObject* MakeEngineObject(const int32_t* heapId, uint64_t argument) {
    const HeapTag tag = {*heapId, 0};
    return BuildEngineObject(
        MemAllocTaggedAligned(sizeof(EngineDataObject), &tag, EngineDataObject::kAlignment), argument);
}

EngineDataObject* MakeEngineObjectWithValue(uint64_t argument, const uint8_t* value) {
    EngineDataObject* object =
        BuildEngineObject(MemAllocAligned(sizeof(EngineDataObject), EngineDataObject::kAlignment), argument);
    // Copied after Init, so the value replaces whatever Init left in the data; the source must
    // hold kDataSize bytes.
    if (object != nullptr) std::memcpy(object->data, value, EngineDataObject::kDataSize);
    return object;
}

void PostEngineObject(int32_t heapId, uint64_t value, const uint8_t* record24) {
    EngineObjectRequest request = {heapId, kEngineObjectRequestKind, value, {}};
    // The request's own field sets the length, so record24 must supply at least that many bytes.
    std::memcpy(request.record, record24, sizeof(request.record));
    PostEngineObjectRequest(request);
}

void ReleaseEngineObject(EngineDataObject* object, const int32_t* heapId) {
    const HeapTag tag = {*heapId, 0};
    MemFreeTagged(object, sizeof(EngineDataObject), &tag, EngineDataObject::kAlignment);
}

void RenderFrameBeginCallback(uint64_t first, uint64_t second) {
    RenderFrameBeginState& state = GetRenderFrameBeginState();
    state.renderRecordSteps++;
    for (int32_t i = 0; i < 2; ++i) {
        state.timing[i] = FetchFrameTimingRecord(kTimingScopeIds[i]);
        // A scope without a timing record is passed over, and its entry in the state stays null.
        if (state.timing[i] != nullptr) state.timing[i]->frameNumber = GetFrameNumber();
    }
    state.counters[0] = 0;
    state.counters[1] = 0;
    state.lastArguments[0] = first;
    state.lastArguments[1] = second;
    const AppState* app = AppState::Get();
    // A missing app state counts as not suppressed, so with the mode on the debug steps also
    // advance before one exists.
    if (IsEngineModeOn(0) && (app == nullptr || app->debugTextSuppressed == 0)) state.debugSteps += 2;
    TieredRecords::FrameStep();
}

void SetUpFrameDriver() {
    SetUpFrameDriverTable(GetFrameDriverTable());
}

void StopFrameDriverObject() {
    StopFrameDriverTable(GetFrameDriverTable());
}

RenderSubmission* GetRenderSubmission() {
    return g_renderSubmission;
}

void SetRenderSubmission(RenderSubmission* record) {
    g_renderSubmission = record;
}

void ReleaseRenderSubmission(RenderSubmission* record) {
    if (record == nullptr) return;
    // The frees below have to run between this push and the pop, so an early return must not be
    // added in between.
    HeapScope::Push(&kRenderSubmissionHeapId);
    for (int32_t i = 0; i < record->resourceCount && i < RenderSubmission::kMaxResources; ++i) {
        MemFree(record->resources[i], record->resourceBytes[i]);
        record->resources[i] = nullptr;
    }
    // With the count at 0, a second release of the same record frees nothing.
    record->resourceCount = 0;
    HeapScope::Pop();
    // The record is marked here, but its own memory is not freed.
    record->released = true;
    // Compared first, so releasing an older record leaves a newer current one in place.
    if (g_renderSubmission == record) g_renderSubmission = nullptr;
}

void RenderJobStepCallback() {
    for (int32_t view = 0; view < kViewCount; ++view) StepRenderJobView(view);
    CallNamedRenderPass(kSecondaryViewPassKey);
}

void RegisterRenderJobStep() {
    RenderJobStepSlot() = &RenderJobStepCallback;
}

void ComponentWalkCallback(const ComponentRefRecord* record) {
    const int32_t count = std::min(record->count, ComponentRefRecord::kMaxRefs);
    for (int32_t i = 0; i < count; ++i) {
        EngineComponent* component = ResolveComponentRef(record->refs[i]);
        if (component != nullptr) StepEngineComponent(component);
    }
}

void RegisterComponentWalk() {
    ComponentWalkSlot() = &ComponentWalkCallback;
}

void ReleaseObjectHandle(ReleasableObject* object) {
    ObjectReleaseSets::ReleaseHandle(0, object->handle);
    ObjectReleaseSets::ReleaseHandle(1, object->handle);
}

void RemoveObjectFromSets(ReleasableObject* object) {
    ObjectReleaseSets::Remove(0, object);
    ObjectReleaseSets::Remove(1, object);
    // The byte decides which routine clears sets 2 and 3. At 0 it is this one, and
    // RemoveObjectFromLateSets returns at once; otherwise the work is left to that one. The split
    // holds as long as the byte does not change between the two calls.
    if (ObjectReleaseSets::LateSetsByte() != 0) return;
    ObjectReleaseSets::Remove(2, object);
    ObjectReleaseSets::Remove(3, object);
}

void RemoveObjectFromLateSets(ReleasableObject* object) {
    if (ObjectReleaseSets::LateSetsByte() == 0) return;
    ObjectReleaseSets::Remove(2, object);
    ObjectReleaseSets::Remove(3, object);
}

void RegisterObjectReleaseCallbacks() {
    // The three functions share one signature, so the compiler would not notice if their order
    // here were swapped.
    SetObjectReleaseCallbacks({&ReleaseObjectHandle, &RemoveObjectFromSets, &RemoveObjectFromLateSets});
}

void DrawSelectedEntityDebug(const SelectedEntityDebugRecord* record, const ViewRecord* views) {
    const WorldEntity* entity = record->entity.Resolve();
    if (entity == nullptr) return;
    const DebugContext* context = GetDebugContext();
    // Without a context, or with nothing selected, no filter applies and the entity goes on to the
    // debug step.
    if (context != nullptr && context->selectionCount > 0 &&
        !DebugContext::IsSelected(context, entity->scriptId))
        return;
    void* component = DebugComponents::Of(entity);
    if (component == nullptr) return;
    DebugComponents::Step(component, views[0].position);
}

bool WalkRunLengths(uint64_t key) {
    const RunLengthRecord* found = FindRunLengthRecord(*GetRunLengthTable(), key);
    if (found == nullptr) return false;
    // The counts come from the record; the walk never reads past its byte array.
    const uint32_t limit =
        std::min<uint32_t>({found->counts[0], found->counts[1], RunLengthRecord::kByteCount});
    uint32_t i = 0;
    // Bytes 0, 5, 5, 0, 7 with a limit of 5 give the runs (1, 2) and (4, 1). A run that reaches
    // the limit is cut there: with a limit of 2 the same bytes give (1, 1).
    while (i < limit) {
        if (found->bytes[i] == 0) {
            ++i;
            continue;
        }
        const uint32_t start = i;
        while (i < limit && found->bytes[i] != 0) ++i;
        HandByteRun(start, i - start);
    }
    // True means the record was found, even if it held no run to hand over.
    return true;
}
