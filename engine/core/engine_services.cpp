/*
 * Implements the engine's services as static calls that write into records the caller passes in,
 * beside process-wide tables kept in file-level variables. The tables are vectors searched front
 * to back. Apart from the per-thread tracking scopes and the atomic preparation count, this state
 * has no lock. The render context is a recorder: BeginPass clears the last pass, the calls after
 * it note pipeline, input, group counts, buffer state and copy size, and Submit carries them out
 * on the calling thread.
 */
#include "engine/core/engine_services.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/core/phase_result.h"

namespace {

constexpr int32_t kTrackingDepth = 16;
// Each thread has its own stack, so a scope pushed on one thread is not the current one on
// another.
thread_local int32_t t_tracking[kTrackingDepth];
thread_local int32_t t_trackingDepth = 0;

int32_t g_identityAnswer = 0;
std::string g_identityText = "local";
StartRequestQueue g_startRequests;

}  // namespace

namespace EngineTracking {

int32_t Current() {
    return t_trackingDepth > 0 ? t_tracking[t_trackingDepth - 1] : -1;
}

void Push(int32_t scope) {
    if (t_trackingDepth < kTrackingDepth) t_tracking[t_trackingDepth] = scope;
    ++t_trackingDepth;
}

void Pop() {
    if (t_trackingDepth > 0) --t_trackingDepth;
}

}  // namespace EngineTracking

void EngineService20::SetUp(EngineService20* service) {
    service->setUp = 1;
}

void EngineScopedService::SetUp(EngineScopedService* service) {
    ++service->setUpCalls;
}

void EngineScopedService::RegisterCallback(EngineScopedService* service, EngineServiceCallback callback) {
    service->callback = callback;
}

void EngineService19::Init(EngineService19* service, const NameToEntityRecord& record) {
    service->record = record;
    service->initialised = true;
}

void EngineService23::Init(EngineService23* service, const EngineService23Record& record) {
    service->record = record;
    service->initialised = true;
}

void EngineStartableService::Start(EngineStartableService* service, bool on) {
    service->started = on;
}

// The newest record replaces the old one while the calls are counted, and IsReady turns true from
// the first. initCount has no initialiser, so the service must start zeroed or IsReady would
// answer from leftover memory.
void EngineService11::Init(EngineService11* service, const Service11SetUpRecord& record) {
    service->record = record;
    ++service->initCount;
}

bool EngineService11::IsReady(const EngineService11* service) {
    return service->initCount > 0;
}

void EngineService11::MarkStarted(EngineService11* service) {
    service->started = true;
}

void EngineService11::Step(EngineService11* service) {
    ++service->steps;
}

void EngineService11::SetSlots(EngineService11* service, Service11Slot a, Service11Slot b) {
    service->slotA = a;
    service->slotB = b;
}

void EngineService17::SetUp(EngineService17* service) {
    ++service->setUpCalls;
}

void EngineService17::SetCallbacks(EngineService17* service, AnimationCallback dispatch,
                                   AnimationCallback query) {
    service->dispatch = dispatch;
    service->query = query;
}

void EngineService18::SetUp(EngineService18* service, int32_t value) {
    service->setUpValue = value;
}

namespace EngineIdentity {

int32_t Open(int32_t, bool) {
    return g_identityAnswer;
}

const char* Text() {
    // The pointer goes into g_identityText, so it holds only until the next SetAnswerForTests.
    return g_identityText.c_str();
}

void SetAnswerForTests(int32_t answer, const char* text) {
    g_identityAnswer = answer;
    g_identityText = text != nullptr ? text : "";
}

}  // namespace EngineIdentity

StartRequest StartRequestQueue::Make(uint8_t kind, const char* name) {
    // Zeroing first leaves flags at 0 and the callback null, so a caller sets only what it needs.
    StartRequest request = {};
    request.kind = kind;
    // Names longer than 63 characters are cut so that the terminating null fits, and a null name
    // becomes an empty one.
    std::snprintf(request.name, sizeof(request.name), "%s", name != nullptr ? name : "");
    return request;
}

void StartRequestQueue::Push(StartRequestQueue* queue, const StartRequest& request) {
    queue->requests.push_back(request);
}

void StartRequestQueue::PushBatch(StartRequestQueue* queue, const StartRequest* requests, size_t count) {
    queue->requests.insert(queue->requests.end(), requests, requests + count);
    ++queue->batchCount;
}

StartRequestQueue* GetStartRequestQueue() {
    return &g_startRequests;
}

void ResetStartRequestQueue() {
    g_startRequests.requests.clear();
    g_startRequests.batchCount = 0;
}

namespace {
std::vector<EngineEntry> g_entries;
int32_t g_tableResets = 0;
const EngineEntry* g_lastStarted = nullptr;
EngineStartRecords g_startRecords = {};
bool g_defaultProvider = false;
uint64_t g_lastDefaultKey = 0;
EngineEntries::ReadyTest g_lastReadyTest = nullptr;
}  // namespace

namespace EngineEntries {

void Add(uint64_t key, bool second) {
    g_entries.push_back(EngineEntry{key, second, 0, 0, false});
}

// The second flag must match as well as the key, so a first search does not see entries added for
// the second. The pointer lasts until the next Add, which may move the vector's storage; the same
// holds for the entry LastStarted gives.
EngineEntry* Find(uint64_t key, bool secondSearch) {
    for (EngineEntry& entry : g_entries) {
        if (entry.key == key && entry.second == secondSearch) return &entry;
    }
    return nullptr;
}

void ResetTable() {
    // Only counts the call; the entries stay, and ResetForTests is what removes them.
    ++g_tableResets;
}

int32_t TableResets() {
    return g_tableResets;
}

void Start(EngineEntry* entry, uint64_t value) {
    ++entry->starts;
    entry->lastValue = value;
    // A value of 0 marks a plain start. A key that happens to hash to 0 must go through
    // StartKeyed, which sets keyed whatever the value.
    entry->keyed = value != 0;
}

void StartKeyed(EngineEntry* entry, uint64_t key) {
    ++entry->starts;
    entry->lastValue = key;
    entry->keyed = true;
}

void NotifyStarted(EngineEntry* entry) {
    g_lastStarted = entry;
}

const EngineEntry* LastStarted() {
    return g_lastStarted;
}

EngineStartRecords* StartRecords() {
    return &g_startRecords;
}

bool HasDefaultProvider() {
    return g_defaultProvider;
}

void SetDefaultProvider(bool present) {
    g_defaultProvider = present;
}

// Keeps only the key and the readiness test; the test is stored for LastDefaultReadyTest and not
// called here.
void StartDefault(uint64_t key, int32_t, bool, bool, ReadyTest ready) {
    g_lastDefaultKey = key;
    g_lastReadyTest = ready;
}

uint64_t LastDefaultKey() {
    return g_lastDefaultKey;
}

ReadyTest LastDefaultReadyTest() {
    return g_lastReadyTest;
}

void ResetForTests() {
    g_entries.clear();
    g_tableResets = 0;
    g_lastStarted = nullptr;
    g_startRecords = {};
    g_defaultProvider = false;
    g_lastDefaultKey = 0;
    g_lastReadyTest = nullptr;
}

}  // namespace EngineEntries

namespace {
TypeFilterCallback g_typeFilter = nullptr;
TypeFilterCallback g_typeFilterProvider = nullptr;
bool g_service13Flag = true;
}  // namespace

namespace EngineTypeFilter {
void SetCallback(TypeFilterCallback callback) {
    g_typeFilter = callback;
}
TypeFilterCallback Callback() {
    return g_typeFilter;
}
void SetProvider(TypeFilterCallback provider) {
    g_typeFilterProvider = provider;
}
TypeFilterCallback Provider() {
    return g_typeFilterProvider;
}
}  // namespace EngineTypeFilter

bool IsService13FlagSet() {
    return g_service13Flag;
}

void SetService13FlagForTests(bool set) {
    g_service13Flag = set;
}

namespace {
std::vector<EngineBusEntry> g_busEntries;

// Ids are not checked for being unique: when two names share one, the entry added first gets the
// values.
EngineBusEntry* BusEntryById(int32_t id) {
    for (EngineBusEntry& entry : g_busEntries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}
}  // namespace

namespace EngineBus {

void SetEntryId(const char* name, int32_t id) {
    for (EngineBusEntry& entry : g_busEntries) {
        if (std::strncmp(entry.name, name, sizeof(entry.name)) == 0) {
            entry.id = id;
            return;
        }
    }
    EngineBusEntry entry = {};
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
    entry.id = id;
    g_busEntries.push_back(entry);
}

void SetFloat(int32_t id, float value) {
    if (EngineBusEntry* entry = BusEntryById(id)) {
        entry->value = value;
        entry->hasValue = true;
    }
}

void SetPair(int32_t id, float first, float second) {
    if (EngineBusEntry* entry = BusEntryById(id)) {
        entry->pair[0] = first;
        entry->pair[1] = second;
        entry->hasPair = true;
    }
}

const EngineBusEntry* FindById(int32_t id) {
    return BusEntryById(id);
}

const EngineBusEntry* FindByName(const char* name) {
    for (const EngineBusEntry& entry : g_busEntries) {
        if (std::strncmp(entry.name, name, sizeof(entry.name)) == 0) return &entry;
    }
    return nullptr;
}

void ResetForTests() {
    g_busEntries.clear();
}

}  // namespace EngineBus

namespace {
struct KeyedEntry {
    uint64_t key;
    // Points at the caller's variable, which must outlive the binding; later changes to it show
    // through BoundValue.
    uint32_t* value;
};
std::vector<KeyedEntry> g_keyedEntries;

KeyedEntry* KeyedEntryOf(uint64_t key) {
    for (KeyedEntry& entry : g_keyedEntries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}
}  // namespace

namespace EngineKeyedEntries {

void Add(uint64_t key) {
    if (KeyedEntryOf(key) == nullptr) g_keyedEntries.push_back(KeyedEntry{key, nullptr});
}

bool BindPair(uint64_t keyA, uint64_t keyB, uint32_t* value) {
    KeyedEntry* a = KeyedEntryOf(keyA);
    KeyedEntry* b = KeyedEntryOf(keyB);
    if (a == nullptr || b == nullptr) return false;
    a->value = value;
    b->value = value;
    return true;
}

bool Bind(uint64_t key, uint32_t* value) {
    KeyedEntry* entry = KeyedEntryOf(key);
    if (entry == nullptr) return false;
    entry->value = value;
    return true;
}

uint32_t* BoundValue(uint64_t key) {
    KeyedEntry* entry = KeyedEntryOf(key);
    // Null stands for both an unknown key and a known one with nothing bound yet.
    return entry != nullptr ? entry->value : nullptr;
}

void ResetForTests() {
    g_keyedEntries.clear();
}

}  // namespace EngineKeyedEntries

namespace {
struct GroupMember {
    uint64_t group;
    std::string name;
    bool engineOnly;
};
std::vector<GroupMember> g_groupMembers;
}  // namespace

namespace EngineGroups {

void AddMember(uint64_t groupKey, const char* member, bool engineOnly) {
    g_groupMembers.push_back(GroupMember{groupKey, member != nullptr ? member : "", engineOnly});
}

// A group has no record of its own: it exists once a member names its key, even if that member is
// engine-only.
bool IsGroup(uint64_t key) {
    for (const GroupMember& member : g_groupMembers) {
        if (member.group == key) return true;
    }
    return false;
}

// Packs the names one after another into the pool, each with its null: "ab" then "cde" take bytes
// 0 to 2 and 3 to 6. The entries point into this very list's pool, so a copied GroupMemberList
// would still point into the original.
void ListMembers(uint64_t groupKey, bool includeEngineOnly, GroupMemberList* out) {
    out->count = 0;
    size_t used = 0;
    for (const GroupMember& member : g_groupMembers) {
        if (member.group != groupKey || (member.engineOnly && !includeEngineOnly)) continue;
        const size_t bytes = member.name.size() + 1;
        // The listing ends at the first member that does not fit, so shorter ones after it are
        // left out too.
        if (out->count == GroupMemberList::kMaxEntries || used + bytes > GroupMemberList::kPoolBytes) return;
        std::memcpy(out->pool + used, member.name.c_str(), bytes);
        out->entries[out->count++] = out->pool + used;
        used += bytes;
    }
}

void ResetForTests() {
    g_groupMembers.clear();
}

}  // namespace EngineGroups

namespace {
std::vector<uint64_t> g_knownNames;
int32_t g_service6Updates = 0;
bool g_singleEntrySetting = false;
}  // namespace

namespace EngineService6 {

bool Knows(uint64_t nameKey) {
    for (uint64_t known : g_knownNames) {
        if (known == nameKey) return true;
    }
    return false;
}

void Learn(uint64_t nameKey) {
    if (!Knows(nameKey)) g_knownNames.push_back(nameKey);
}

void Update(int32_t) {
    ++g_service6Updates;
}

int32_t UpdateCount() {
    return g_service6Updates;
}

void ResetForTests() {
    g_knownNames.clear();
    g_service6Updates = 0;
}

}  // namespace EngineService6

bool IsSingleEntrySettingOn() {
    return g_singleEntrySetting;
}

void SetSingleEntrySetting(bool on) {
    g_singleEntrySetting = on;
}

void SetSingleEntrySettingForTests(bool on) {
    g_singleEntrySetting = on;
}

namespace EngineRender {
// Headless, the render side's queue starts at its first fence value.
uint64_t FirstWaitValue() {
    return 1;
}
}  // namespace EngineRender

namespace {

bool g_secondQueryPass = false;

// Each result lands at the index of its record. A segment from (0, 0, 0) to (3, 4, 0) gives length
// 5 and direction (0.6, 0.8, 0); with flat set the height difference is dropped, giving length 3
// and direction (1, 0, 0).
void MeasureSegments(const uint8_t* input, uint8_t* output, uint32_t count, bool flat) {
    for (uint32_t i = 0; i < count; ++i) {
        SegmentQueryRecord record;
        // Copied rather than cast, because a byte buffer promises neither the alignment nor the
        // type of a record.
        std::memcpy(&record, input + i * sizeof(record), sizeof(record));
        float d[3] = {record.to[0] - record.from[0], flat ? 0.0f : record.to[1] - record.from[1],
                      record.to[2] - record.from[2]};
        SegmentQueryResult result = {};
        result.length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The length test in the loop condition prevents a division by zero and leaves the
        // direction zeroed for a segment of no length.
        for (int32_t axis = 0; axis < 3 && result.length > 0.0f; ++axis)
            result.direction[axis] = d[axis] / result.length;
        result.tag = record.tag;
        std::memcpy(output + i * sizeof(result), &result, sizeof(result));
    }
}

void MeasureSegmentsFull(const uint8_t* input, uint8_t* output, uint32_t count) {
    MeasureSegments(input, output, count, false);
}

void MeasureSegmentsFlat(const uint8_t* input, uint8_t* output, uint32_t count) {
    MeasureSegments(input, output, count, true);
}

// GetQueryPassObject indexes this table, so the full pass must stay first. The strides have to
// match the record types the programs read and write, since Submit works out from outputStride how
// many results fit.
const ComputePassObject kQueryPasses[2] = {
    {&MeasureSegmentsFull, sizeof(SegmentQueryRecord), sizeof(SegmentQueryResult)},
    {&MeasureSegmentsFlat, sizeof(SegmentQueryRecord), sizeof(SegmentQueryResult)},
};

constexpr size_t kRenderBufferAlignment = 256;

}  // namespace

const ComputePassObject* GetQueryPassObject(bool second) {
    return &kQueryPasses[second ? 1 : 0];
}

bool IsSecondQueryPassOn() {
    return g_secondQueryPass;
}

void SetSecondQueryPassForTests(bool on) {
    g_secondQueryPass = on;
}

// Expects a context without buffers, since the pointers are simply overwritten, and with a
// signalCounter that is null or live, since the failure path releases it.
bool RenderCommandContext::CreateBuffers(RenderCommandContext* context, size_t bytes) {
    Allocator* heap = GetDefaultAllocator();
    context->outputBuffer = static_cast<uint8_t*>(heap->Alloc(bytes, kRenderBufferAlignment));
    context->readbackBuffer = static_cast<uint8_t*>(heap->Alloc(bytes, kRenderBufferAlignment));
    // Set before the check, because ReleaseBuffers passes this size back to Free for whichever
    // buffer was obtained.
    context->bufferBytes = bytes;
    if (context->outputBuffer != nullptr && context->readbackBuffer != nullptr) return true;
    ReleaseBuffers(context);
    return false;
}

void RenderCommandContext::ReleaseBuffers(RenderCommandContext* context) {
    Allocator* heap = GetDefaultAllocator();
    if (context->outputBuffer != nullptr)
        heap->Free(context->outputBuffer, context->bufferBytes, kRenderBufferAlignment);
    if (context->readbackBuffer != nullptr)
        heap->Free(context->readbackBuffer, context->bufferBytes, kRenderBufferAlignment);
    if (context->signalCounter != nullptr) ReleaseCounter(context->signalCounter);
    context->outputBuffer = nullptr;
    context->readbackBuffer = nullptr;
    context->signalCounter = nullptr;
    context->bufferBytes = 0;
}

// Starts a new recording but keeps the buffers, the signal counter and the submit count, which
// outlive a pass. Without the reset, a Submit could run the previous pass's pipeline or repeat its
// copy.
void RenderCommandContext::BeginPass(RenderCommandContext* context, uint64_t waitValue, void* frameRecord,
                                     int32_t, int32_t, int32_t) {
    context->waitValue = waitValue;
    context->frameRecord = frameRecord;
    context->pipeline = nullptr;
    context->input = nullptr;
    context->inputCount = 0;
    context->constants = nullptr;
    context->constantBytes = 0;
    context->groups[0] = context->groups[1] = context->groups[2] = 0;
    // Any state other than kBufferStateCopySource holds back the copy in Submit until Transition
    // sets that one.
    context->outputState = 8;
    context->copyBytes = 0;
    context->waitEntryCount = 0;
}

void RenderCommandContext::SetPipeline(RenderCommandContext* context, const ComputePassObject* pass) {
    context->pipeline = pass;
}

void RenderCommandContext::BindInput(RenderCommandContext* context, const void* records, uint32_t stride,
                                     uint32_t count) {
    // Only the pointer is kept, so the records must stay alive and unchanged until Submit reads
    // them. Submit does not use the stride given here: the program steps by its own record size.
    context->input = records;
    context->inputStride = stride;
    context->inputCount = count;
}

void RenderCommandContext::BindConstants(RenderCommandContext* context, const void* constants, size_t bytes) {
    context->constants = constants;
    context->constantBytes = bytes;
}

void RenderCommandContext::Dispatch(RenderCommandContext* context, uint32_t x, uint32_t y, uint32_t z) {
    context->groups[0] = x;
    context->groups[1] = y;
    context->groups[2] = z;
}

void RenderCommandContext::Transition(RenderCommandContext* context, int32_t, int32_t to) {
    context->outputState = to;
}

void RenderCommandContext::CopyOutputToReadback(RenderCommandContext* context, size_t bytes) {
    // Capped so that the copy in Submit stays inside both buffers: with 1000 bytes each, a request
    // for 4096 copies 1000.
    context->copyBytes = bytes < context->bufferBytes ? bytes : context->bufferBytes;
}

JobCounter* RenderCommandContext::NewSignalCounter(RenderCommandContext* context) {
    // The previous submission's counter has been waited for by now: its copy has ended.
    if (context->signalCounter != nullptr) ReleaseCounter(context->signalCounter);
    // Starts at 1 and Submit takes 1 off, so a wait for zero ends once the work is done. The
    // context releases the counter on the next call here or in ReleaseBuffers, so callers must not
    // keep it longer.
    context->signalCounter = CreateCounter(1);
    return context->signalCounter;
}

// Runs the program, then the copy, then the signal. A missing pipeline, input or output buffer
// skips only the program; the signal is still given, so a waiter is not left hanging.
void RenderCommandContext::Submit(RenderCommandContext* context, uint8_t) {
    ++context->submits;
    const ComputePassObject* pass = context->pipeline;
    if (pass != nullptr && context->input != nullptr && context->outputBuffer != nullptr) {
        // Groups of 64 threads; threads past the bound records do nothing.
        uint64_t threads = uint64_t{context->groups[0]} * context->groups[1] * context->groups[2] * 64;
        // The smallest of three limits wins: 2 x 1 x 1 groups are 128 threads; with 100 bound
        // records and a buffer of 1000 bytes at 20 bytes a result, 128 becomes 100 and then 50.
        uint64_t count = threads < context->inputCount ? threads : context->inputCount;
        uint64_t fit = context->bufferBytes / pass->outputStride;
        if (count > fit) count = fit;
        pass->program(static_cast<const uint8_t*>(context->input), context->outputBuffer,
                      static_cast<uint32_t>(count));
    }
    if (context->copyBytes > 0 && context->outputState == kBufferStateCopySource)
        std::memcpy(context->readbackBuffer, context->outputBuffer, context->copyBytes);
    // Signalled last, so that a waiter finds the readback buffer filled. Each submission needs a
    // fresh counter, since a second Submit would take the same one below zero.
    if (context->signalCounter != nullptr) AddToCounter(context->signalCounter, -1);
}

void RenderCommandContext::AddWaitEntry(RenderCommandContext* context, uint64_t value, const void* buffer) {
    if (context->waitEntryCount == kMaxWaitEntries) return;
    context->waitEntries[context->waitEntryCount++] = RenderWaitEntry{value, buffer};
}

namespace {
EngineGameSlots g_gameSlots = {};
std::atomic<int32_t> g_preparationSteps{0};
bool g_preparationGranted = true;
int32_t g_firstPreparationCode = 0;
}  // namespace

EngineGameSlots* GetEngineGameSlots() {
    return &g_gameSlots;
}

void ResetEngineGameSlotsForTests() {
    g_gameSlots = {};
}

namespace EnginePreparation {

bool Request(int32_t size) {
    // A size of 0 or below is refused even while requests are granted.
    return size > 0 && g_preparationGranted;
}

// Replaces the whole result, so nothing from an earlier phase stays in it. SetAnswersForTests can
// set this step's code but not that of SecondStep.
void FirstStep(PhaseResult* out) {
    ++g_preparationSteps;
    *out = PhaseResult{g_firstPreparationCode, nullptr};
}

void SecondStep(PhaseResult* out) {
    ++g_preparationSteps;
    *out = PhaseResult{};
}

int32_t StepsRun() {
    return g_preparationSteps.load();
}

void SetAnswersForTests(bool requestGranted, int32_t firstCode) {
    g_preparationGranted = requestGranted;
    g_firstPreparationCode = firstCode;
}

void ResetForTests() {
    g_preparationSteps = 0;
    g_preparationGranted = true;
    g_firstPreparationCode = 0;
}

}  // namespace EnginePreparation
