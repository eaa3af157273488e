#pragma once

// Data objects filed under 64-bit keys: each has a type id, a list of 40-byte records the
// game gathers, and sub-entries with a kind. A data reference names an object by its key;
// a record collector gathers records from several objects (at most 128). Typed keys derive a
// variant key from a key and a descriptor.

#include <cstdint>

// {32 bytes; u64}: what a gathered record holds; its third word says whether it is valid.
struct ParameterRecord {
    uint64_t words[4];
    uint64_t tag;
};
static_assert(sizeof(ParameterRecord) == 40);

struct DataObject {
    uint64_t typeId;
    uint64_t firstWord;  // the object's own first word
    const ParameterRecord* records;
    int32_t recordCount;
    const int32_t* subEntryKinds;
    int32_t subEntryCount;
};

namespace DataRegistry {
void Register(uint64_t key, const DataObject* object);
void Unregister(uint64_t key);
const DataObject* Find(uint64_t key);
void Reset();
}  // namespace DataRegistry

struct RecordCollector {
    static constexpr int32_t kCapacity = 128;

    ParameterRecord entries[kCapacity];
    int32_t count;

    // False when full (the record is dropped).
    static bool Add(RecordCollector* collector, const ParameterRecord& record);
    static const ParameterRecord* Get(const RecordCollector* collector, int32_t index);
};

struct DataRef {
    uint64_t key;
    const DataObject* object;

    static DataRef FromKey(uint64_t key);
    static const DataObject* Resolve(const DataRef* ref);
    // The object's type id, 0 when the key names nothing.
    static uint64_t GetTypeId(const DataRef* ref);
    // Adds the object's records to the collector; returns how many were added.
    static int32_t Gather(const DataRef* ref, RecordCollector* collector, int32_t a, int32_t b, int32_t c);
};

// A group of records filed beside a data key in a registry group: its type word first (a
// reader uses a group only of the type it expects), then the records, gathered after the
// key's own.
struct DataGroup {
    uint64_t typeTag;
    int32_t count;
    const ParameterRecord* records;

    // Adds the group's records to the collector; returns how many were added.
    static int32_t Gather(const DataGroup* group, RecordCollector* collector);
};

// Whether the object has a sub-entry of that kind.
bool DataObjectHasSubEntryKind(const DataObject* object, int32_t kind);

// A record made from a gathered entry, with its kind word in the tag.
ParameterRecord* MakeParameterRecord(ParameterRecord* record, int32_t kind, const ParameterRecord* entry);

// The variant of `key` that `descriptor` selects; the empty key stays empty.
uint64_t ResolveTypedKey(uint64_t key, uint64_t descriptor);

// Set by the engine while parameter changes are held back.
extern uint8_t ParameterChangeBlockFlag;
bool IsParameterChangeBlocked();

// The engine's two tests on a data type id: each holds for the types the engine lists for it.
bool DataTypeTestA(uint64_t typeId);
bool DataTypeTestB(uint64_t typeId);
void SetDataTypeTests(uint64_t typeA, uint64_t typeB);

// The data a value key stands for, built on a zeroed context.
struct DataContext {
    uint64_t typeId;

    static DataContext* Build(DataContext* context, uint64_t value);
    static uint64_t GetTypeId(const DataContext* context) { return context->typeId; }
};

// The engine's global mode: while the flag is set the mode's value stands in for the side
// values, and only slots of that mode resolve values.
extern uint8_t GlobalModeFlag;
extern uint64_t GlobalModeValue;
