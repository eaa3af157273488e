#pragma once

// An entity's table of components by slot number: the table owns what its slots hold and
// answers the flag and activity queries over all of them.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

// A part the engine keeps in every table beside its slots. The primary part has a mode (0 to
// 2) and says whether it is active and whether it holds a selection; the blocking part is
// active while it keeps its entity from acting.
struct TablePart {
    int32_t mode = 0;
    uint8_t active = 0;
    uint8_t selection = 0;
};

// What a table keeps for an entity it serves as a target: the target and the two resource
// names its name operation gives (indices 0 and 1).
struct TableTargetRecord {
    EntityHandle target;
    uint64_t names[2] = {};
    uint8_t ready = 0;  // the record is ready for the entity to act on its target

    // The name at index 0 or 1; 0 for another index.
    static uint64_t GetName(const TableTargetRecord* record, int32_t index);
};

// The part that counts what its entity may act with: present only in tables that keep one.
struct TableCountedPart {
    uint8_t present = 0;
    uint8_t ready = 0;
    int32_t count = 0;
};

// The parts a table answers its entity's targeting and value questions through; a table
// without one has no answer.
class TableTargetingPart {
public:
    virtual ~TableTargetingPart() = default;
    virtual bool CanTargetNow(int32_t a, int32_t b, int32_t c) const = 0;
};
class TableValuePart {
public:
    virtual ~TableValuePart() = default;
    virtual uint64_t GetValue() const = 0;
};

class ComponentTable {
public:
    static constexpr int32_t kMaxSlots = 128;  // the activity mask has one bit per slot

    ComponentTable() = default;
    // Destroys every component in the table, then the slot array.
    virtual ~ComponentTable();
    ComponentTable(const ComponentTable&) = delete;
    ComponentTable& operator=(const ComponentTable&) = delete;

    // Tables live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Gives the table `count` empty slots (at most kMaxSlots); false when memory ran out.
    static bool Init(ComponentTable* table, int32_t count);
    // Stores `component` (owned from now on) in the slot; a slot outside the table is a
    // failed check. A component already there is destroyed first.
    static void Set(ComponentTable* table, int32_t slot, LogicComponent* component);
    // The slot's component, or null (also for a slot outside the table).
    static LogicComponent* Get(const ComponentTable* table, int32_t slot);
    // The component of the lowest slot that handles `object`, or null (also for a null table
    // or object).
    static LogicComponent* FindObjectHandler(const ComponentTable* table, const EngineObject* object);
    // True when a component's flag word carries every bit of `flags`.
    static bool HasFlags(const ComponentTable* table, ComponentFlagWord flags);
    // Bit N of out set when slot N holds an active component.
    static void QueryMask(const ComponentTable* table, uint64_t out[2]);
    // Refreshes every component.
    static void Refresh(ComponentTable* table);
    // The frame's component work, in slot order: each component not started yet is started
    // for the owner first (b is 0), then every component runs its frame work.
    static void Tick(ComponentTable* table, WorldEntity* owner);
    // The late step of every started component, in slot order.
    static void LateTick(ComponentTable* table);
    // The record the table keeps for the target, or null (also for a null table or target).
    static const TableTargetRecord* FindForTarget(const ComponentTable* table, const WorldEntity* target);
    // Files a record for the target (replacing its older one); false when the table is full.
    static bool AddTargetRecord(ComponentTable* table, const WorldEntity* target, uint64_t name0,
                                uint64_t name1);
    static constexpr int32_t kTargetRecordCapacity = 4;
    TableTargetRecord targetRecords[kTargetRecordCapacity];
    int32_t targetRecordCount = 0;

    LogicComponent** slots = nullptr;
    int32_t slotCount = 0;
    TablePart primaryPart;
    TablePart blockingPart;
    TableCountedPart countedPart;
    const TableTargetingPart* targetingPart = nullptr;  // not owned
    const TableValuePart* valuePart = nullptr;          // not owned
};
