/*
 * Stands in for the engine's state around a frame with file-level tables that callers fill, the
 * frame code reads, and tests read back. Relation lists, signals, named lists, names, active pairs
 * and registry values sit behind accessors that take one shared mutex. The other records are plain
 * globals, several of them handed out by pointer for direct reading and writing. Calls made
 * towards the engine are recorded as counts plus the last or the first few arguments. One function
 * at the end returns all of it to its start values.
 */
#include "engine/actors/frame_relations.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Guards the containers and the last signal, not the records handed out by pointer. It is not
// recursive, so no function may call another locking one while holding it.
std::mutex g_lock;
std::map<const WorldEntity*, std::vector<RelationEntry>> g_relationLists;
TrackedEntityRecord g_tracked[kTrackedEntityCount] = {};
std::map<uint64_t, int32_t> g_signalCounts;
EngineSignalParams g_lastSignal = {};
EngineRelationTable g_service4Table = {};
EngineRelationTable g_service6Table = {};
std::map<std::pair<uint64_t, uint64_t>, const void*> g_namedLists;
std::vector<uint64_t> g_names;
std::vector<std::pair<int32_t, int32_t>> g_activePairs;
std::map<uint32_t, uint32_t> g_registry;
LatePositionSteps g_latePositions = {};

// Puts the smaller index first, so (7, 3) and (3, 7) both become (3, 7) and a pair is stored and
// found in either order.
std::pair<int32_t, int32_t> Ordered(int32_t a, int32_t b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

}  // namespace

int32_t RelationLists::Get(const WorldEntity* character, RelationEntry* out, int32_t capacity) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_relationLists.find(character);
    // An unknown character and a capacity of zero or less both give 0 with out untouched.
    if (found == g_relationLists.end() || capacity <= 0) return 0;
    // The smaller of the two sizes bounds the copy: a list of 300 read with capacity 256 gives the
    // first 256 entries.
    const int32_t count = std::min(capacity, static_cast<int32_t>(found->second.size()));
    std::copy_n(found->second.begin(), count, out);
    return count;
}

void RelationLists::Set(const WorldEntity* character, const RelationEntry* entries, int32_t count) {
    std::lock_guard<std::mutex> guard(g_lock);
    // An empty list is never stored; its entry is removed, so Get cannot tell it from a character
    // that was never set.
    if (entries == nullptr || count <= 0) {
        g_relationLists.erase(character);
        return;
    }
    g_relationLists[character].assign(entries, entries + count);
}

void RelationLists::ResetForTests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_relationLists.clear();
}

TrackedEntityRecord* GetTrackedEntityTable() {
    return g_tracked;
}

// The lock is built on the first call and shared by every caller. The table getter does not take
// it, so callers lock around their own access.
RwLock* GetTrackedEntityTableLock() {
    static RwLock lock;
    return &lock;
}

void ResetTrackedEntityTableForTests() {
    for (TrackedEntityRecord& record : g_tracked) record = {};
}

// The counts are kept per key, but the parameters share one slot that each send overwrites,
// whatever its key. The float is ignored.
void EngineSignals::Send(uint64_t key, float, const EngineSignalParams& params) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_signalCounts[key]++;
    g_lastSignal = params;
}

int32_t EngineSignals::Count(uint64_t key) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_signalCounts.find(key);
    return found != g_signalCounts.end() ? found->second : 0;
}

EngineSignalParams EngineSignals::LastParams() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lastSignal;
}

void EngineSignals::ResetForTests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_signalCounts.clear();
    g_lastSignal = {};
}

EngineRelationTable* GetServiceRelationTable(int32_t serviceId) {
    return serviceId == 6 ? &g_service6Table : &g_service4Table;
}

void RelationSyncTarget::UploadTable(RelationSyncTarget* target, const EngineRelationTable* table) {
    target->tableUploads++;
    std::memcpy(target->table.bytes, table->bytes, sizeof(table->bytes));
}

// The count goes on rising after the array is full, so 70 calls leave setCount at 70 with only the
// first 64 ids kept. A reader must stop at kMaxCalls; Clear and AddRecord work the same way.
void RelationSyncTarget::Set(RelationSyncTarget* target, uint32_t id, int32_t, int32_t, int32_t, int32_t) {
    if (target->setCount < kMaxCalls) target->setIds[target->setCount] = id;
    target->setCount++;
}

void RelationSyncTarget::Clear(RelationSyncTarget* target, uint32_t id) {
    if (target->clearCount < kMaxCalls) target->clearIds[target->clearCount] = id;
    target->clearCount++;
}

void RelationSyncTarget::AddRecord(RelationSyncTarget* target, const void* record) {
    // Only the pointer is kept, so the record has to outlive any later reading through it.
    if (target->recordCount < kMaxCalls) target->records[target->recordCount] = record;
    target->recordCount++;
}

const void* NamedLists::Find(uint64_t keyA, uint64_t keyB) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_namedLists.find({keyA, keyB});
    return found != g_namedLists.end() ? found->second : nullptr;
}

// The order of the keys matters here, unlike in the active pairs: (A, B) and (B, A) are two
// entries. The list is not copied, so its owner keeps it alive while it is registered, and the
// caller of Find must know which list type to cast to.
void NamedLists::Register(uint64_t keyA, uint64_t keyB, const void* list) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (list == nullptr) {
        g_namedLists.erase({keyA, keyB});
        return;
    }
    g_namedLists[{keyA, keyB}] = list;
}

void NamedLists::ResetForTests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_namedLists.clear();
}

int32_t RelationNames::Resolve(uint64_t name) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = std::find(g_names.begin(), g_names.end(), name);
    return found != g_names.end() ? static_cast<int32_t>(found - g_names.begin()) : -1;
}

// An index is the name's position in order of adding: the first name gets 0, the second 1, and
// adding the first again returns 0. Names are only ever appended or cleared together, so an index
// stays valid until the reset.
int32_t RelationNames::Add(uint64_t name) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = std::find(g_names.begin(), g_names.end(), name);
    if (found != g_names.end()) return static_cast<int32_t>(found - g_names.begin());
    g_names.push_back(name);
    return static_cast<int32_t>(g_names.size() - 1);
}

void RelationNames::SetPairActive(int32_t a, int32_t b, bool active) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto pair = Ordered(a, b);
    auto found = std::find(g_activePairs.begin(), g_activePairs.end(), pair);
    // Adding only when absent keeps each pair at most once, which is why a single erase is enough
    // to make it inactive.
    if (active && found == g_activePairs.end()) g_activePairs.push_back(pair);
    if (!active && found != g_activePairs.end()) g_activePairs.erase(found);
}

bool RelationNames::PairTest(int32_t a, int32_t b) {
    // Resolve gives -1 for an unknown name, so its result can be passed straight in and an
    // unresolved name fails the test.
    if (a < 0 || b < 0) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return std::find(g_activePairs.begin(), g_activePairs.end(), Ordered(a, b)) != g_activePairs.end();
}

void RelationNames::ResetForTests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_names.clear();
    g_activePairs.clear();
}

uint32_t EngineRegistry::Value(uint32_t id) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_registry.find(id);
    // A missing id and a stored 0 read the same.
    return found != g_registry.end() ? found->second : 0;
}

void EngineRegistry::SetValue(uint32_t id, uint32_t value) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_registry[id] = value;
}

void EngineRegistry::ResetForTests() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_registry.clear();
}

LatePositionSteps* GetLatePositionSteps() {
    return &g_latePositions;
}

// Positions past the 64th are counted but not stored, so positionCount can exceed the number of
// valid entries.
void LatePositionStep(const Vec4& position) {
    if (g_latePositions.positionCount < LatePositionSteps::kMaxPositions)
        g_latePositions.positions[g_latePositions.positionCount] = position;
    g_latePositions.positionCount++;
}

void LateReferencePosition(const Vec4& position, bool hasPlayer) {
    g_latePositions.referenceCount++;
    g_latePositions.reference = position;
    g_latePositions.referenceHasPlayer = hasPlayer ? 1 : 0;
}

void ResetLatePositionStepsForTests() {
    g_latePositions = {};
}

namespace {
EngineFrameInputs g_frameInputs = {};
TemplateServiceRequests g_templateServiceRequests = {};
RelationSyncTarget g_relationTarget = {};
uint64_t g_storageBudget = StorageBudget::kNoLimit;
int32_t g_storageSteps = 0;
}  // namespace

void StorageBudget::Set(uint64_t bytes) {
    g_storageBudget = bytes;
}

uint64_t StorageBudget::Current() {
    return g_storageBudget;
}

void StorageBudget::FrameStep() {
    g_storageSteps++;
}

int32_t StorageBudget::FrameSteps() {
    return g_storageSteps;
}

RelationSyncTarget* GetRelationSyncTarget() {
    return &g_relationTarget;
}

EngineFrameInputs* GetEngineFrameInputs() {
    return &g_frameInputs;
}

int32_t FillEngineSlotReport(EngineSlotReportRecord* records, int32_t capacity) {
    // Three limits apply: the caller's capacity, the array's 128 records and a floor of zero. With
    // 150 set and capacity 200 the result is 128; a negative slotRecordCount gives 0.
    const int32_t count = std::clamp(g_frameInputs.slotRecordCount, 0, std::min<int32_t>(capacity, 128));
    for (int32_t i = 0; i < count; ++i) records[i] = g_frameInputs.slotRecords[i];
    return count;
}

TemplateServiceRequests* GetTemplateServiceRequests() {
    return &g_templateServiceRequests;
}

// The request is copied whole because the caller's record lives on its stack only for the frame.
// The state block is ignored.
void SubmitFrameRequest(const void*, const FrameRequestRecord& request, bool paused) {
    g_templateServiceRequests.count++;
    g_templateServiceRequests.last = request;
    g_templateServiceRequests.lastPaused = paused ? 1 : 0;
}

// The nested resets each take g_lock themselves, so it must not be held here. The records without
// a reset of their own are assigned directly.
void ResetFrameRelationsForTests() {
    RelationLists::ResetForTests();
    ResetTrackedEntityTableForTests();
    EngineSignals::ResetForTests();
    g_service4Table = {};
    g_service6Table = {};
    NamedLists::ResetForTests();
    RelationNames::ResetForTests();
    EngineRegistry::ResetForTests();
    ResetLatePositionStepsForTests();
    g_frameInputs = {};
    g_templateServiceRequests = {};
    g_relationTarget = {};
    g_storageBudget = StorageBudget::kNoLimit;
    g_storageSteps = 0;
}
