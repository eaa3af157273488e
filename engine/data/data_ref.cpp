/*
 * Keeps a process-wide map from 64-bit keys to data objects and hands their records to collectors.
 * DataRef::FromKey looks the key up once and keeps the pointer, so the DataRef methods read that
 * snapshot without going back to the registry. Both Gather methods pass records through
 * RecordCollector::Add, which alone enforces the capacity. The map holds plain pointers: a
 * registered object must stay alive while it is filed or any reference to it is in use.
 */
#include "engine/data/data_ref.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/core/name_hash.h"

uint8_t ParameterChangeBlockFlag = 0;

namespace {

struct Objects {
    std::mutex mutex;
    std::unordered_map<uint64_t, const DataObject*> byKey;
};

Objects& TheObjects() {
    // Built on the first call, so code that registers during static initialisation finds a ready
    // map.
    static Objects objects;
    return objects;
}

}  // namespace

namespace DataRegistry {

void Register(uint64_t key, const DataObject* object) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    objects.byKey[key] = object;
}

void Unregister(uint64_t key) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    objects.byKey.erase(key);
}

const DataObject* Find(uint64_t key) {
    Objects& objects = TheObjects();
    // The lock covers the map only; the object behind the returned pointer is not guarded by it.
    std::lock_guard<std::mutex> hold(objects.mutex);
    const auto it = objects.byKey.find(key);
    return it != objects.byKey.end() ? it->second : nullptr;
}

void Reset() {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> hold(objects.mutex);
    objects.byKey.clear();
}

}  // namespace DataRegistry

// Relies on count having been set to 0 before the first Add.
bool RecordCollector::Add(RecordCollector* collector, const ParameterRecord& record) {
    if (collector->count >= kCapacity) return false;
    collector->entries[collector->count++] = record;
    return true;
}

const ParameterRecord* RecordCollector::Get(const RecordCollector* collector, int32_t index) {
    if (index < 0 || index >= collector->count) return nullptr;
    return &collector->entries[index];
}

// Key 0 never reaches the registry, so it names nothing even if an object was filed under 0.
DataRef DataRef::FromKey(uint64_t key) {
    return DataRef{key, key != 0 ? DataRegistry::Find(key) : nullptr};
}

const DataObject* DataRef::Resolve(const DataRef* ref) {
    return ref->object;
}

uint64_t DataRef::GetTypeId(const DataRef* ref) {
    return ref->object != nullptr ? ref->object->typeId : 0;
}

// Stops at the first record that does not fit: with 126 entries held and 5 records to add, two go
// in and the result is 2.
int32_t DataRef::Gather(const DataRef* ref, RecordCollector* collector, int32_t, int32_t, int32_t) {
    if (ref->object == nullptr) return 0;
    int32_t added = 0;
    for (int32_t i = 0; i < ref->object->recordCount; ++i) {
        if (!RecordCollector::Add(collector, ref->object->records[i])) break;
        ++added;
    }
    return added;
}

int32_t DataGroup::Gather(const DataGroup* group, RecordCollector* collector) {
    if (group == nullptr) return 0;
    int32_t added = 0;
    for (int32_t i = 0; i < group->count; ++i) {
        if (!RecordCollector::Add(collector, group->records[i])) break;
        ++added;
    }
    return added;
}

bool DataObjectHasSubEntryKind(const DataObject* object, int32_t kind) {
    if (object == nullptr) return false;
    for (int32_t i = 0; i < object->subEntryCount; ++i) {
        if (object->subEntryKinds[i] == kind) return true;
    }
    return false;
}

ParameterRecord* MakeParameterRecord(ParameterRecord* record, int32_t kind, const ParameterRecord* entry) {
    *record = entry != nullptr ? *entry : ParameterRecord{};
    // Set after the copy, because the copy brings the entry's own tag along. A negative kind is
    // sign-extended to 64 bits.
    record->tag = static_cast<uint64_t>(kind);
    return record;
}

// Hashes the 16 bytes of key then descriptor as they lie in memory, so their order and the
// machine's byte order both shape the result. A descriptor of 0 is hashed too.
uint64_t ResolveTypedKey(uint64_t key, uint64_t descriptor) {
    if (key == 0) return 0;
    const uint64_t bytes[2] = {key, descriptor};
    return HashName64(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

bool IsParameterChangeBlocked() {
    return ParameterChangeBlockFlag != 0;
}

uint8_t GlobalModeFlag = 0;
uint64_t GlobalModeValue = 0;

namespace {
std::atomic<uint64_t> g_typeA{0};
std::atomic<uint64_t> g_typeB{0};
}  // namespace

bool DataTypeTestA(uint64_t typeId) {
    // The zero check keeps an unresolved type from matching while g_typeA still holds its initial
    // 0.
    return typeId != 0 && typeId == g_typeA.load();
}

bool DataTypeTestB(uint64_t typeId) {
    return typeId != 0 && typeId == g_typeB.load();
}

void SetDataTypeTests(uint64_t typeA, uint64_t typeB) {
    g_typeA.store(typeA);
    g_typeB.store(typeB);
}

// A value that names no object gives type id 0, which both type tests reject.
DataContext* DataContext::Build(DataContext* context, uint64_t value) {
    const DataRef ref = DataRef::FromKey(value);
    context->typeId = DataRef::GetTypeId(&ref);
    return context;
}
