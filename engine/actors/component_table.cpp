/*
 * Manages a slot array that Init allocates and the destructor frees, plus a small inline array of
 * target records. Init has to succeed before Set can store anything, since a fresh table has no
 * slots. Tick starts and runs the components, and the started mark it leaves on each decides
 * whether LateTick reaches it. The queries walk the slots from the lowest up and skip empty ones.
 * Nothing here takes a lock, so callers must keep access to a table in step themselves.
 */
#include "engine/actors/component_table.h"

#include <cstring>
#include <new>

#include "engine/core/assert.h"
#include "engine/memory/memory.h"

ComponentTable::~ComponentTable() {
    for (int32_t i = 0; i < slotCount; ++i) delete slots[i];
    // The size handed back must equal what Init allocated, so slotCount must not change while the
    // array lives.
    if (slots != nullptr) MemFree(slots, sizeof(LogicComponent*) * static_cast<size_t>(slotCount));
}

void* ComponentTable::operator new(size_t size) {
    void* block = MemAlloc(size);
    // A throwing operator new may not return null, because the constructor would then run on a
    // null address.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// The destructor is virtual, so deleting through a base pointer still passes the size of the
// actual derived type.
void ComponentTable::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

bool ComponentTable::Init(ComponentTable* table, int32_t count) {
    Check(count >= 0 && count <= kMaxSlots, "count <= kMaxSlots", "a component table of that many slots");
    const size_t bytes = sizeof(LogicComponent*) * static_cast<size_t>(count);
    auto* slots = static_cast<LogicComponent**>(MemAlloc(bytes));
    // The table is written only after this test, so a failed Init leaves it as it was.
    if (slots == nullptr) return false;
    // Empty slots must read as null: Set deletes whatever a slot held, and the walks use null to
    // skip.
    std::memset(slots, 0, bytes);
    table->slots = slots;
    table->slotCount = count;
    return true;
}

void ComponentTable::Set(ComponentTable* table, int32_t slot, LogicComponent* component) {
    Check(slot >= 0 && slot < table->slotCount, "slot < table->slotCount",
          "a component slot outside the table");
    // Storing the component a slot already holds must do nothing; going on would delete it and
    // then keep the dangling pointer.
    if (table->slots[slot] == component) return;
    delete table->slots[slot];
    table->slots[slot] = component;
}

LogicComponent* ComponentTable::Get(const ComponentTable* table, int32_t slot) {
    if (table == nullptr || slot < 0 || slot >= table->slotCount) return nullptr;
    return table->slots[slot];
}

LogicComponent* ComponentTable::FindObjectHandler(const ComponentTable* table, const EngineObject* object) {
    if (table == nullptr || object == nullptr) return nullptr;
    for (int32_t i = 0; i < table->slotCount; ++i) {
        LogicComponent* component = table->slots[i];
        if (component != nullptr && component->HandlesObject(object)) return component;
    }
    return nullptr;
}

bool ComponentTable::HasFlags(const ComponentTable* table, ComponentFlagWord flags) {
    for (int32_t i = 0; i < table->slotCount; ++i) {
        const LogicComponent* component = table->slots[i];
        if (component == nullptr) continue;
        const ComponentFlagWord word = component->GetFlagWord();
        // One component has to carry all the bits alone; they are not gathered across slots.
        // Asking for low 6 matches a word of 7 but not one of 2, and asking for no bits matches
        // the first component found.
        if ((word.low & flags.low) == flags.low && (word.high & flags.high) == flags.high) return true;
    }
    return false;
}

void ComponentTable::QueryMask(const ComponentTable* table, uint64_t out[2]) {
    out[0] = 0;
    out[1] = 0;
    for (int32_t i = 0; i < table->slotCount; ++i) {
        const LogicComponent* component = table->slots[i];
        // Slot 70 lands in out[1] as bit 6. The 64-bit one matters, since a plain int could not be
        // shifted that far.
        if (component != nullptr && component->IsActive()) out[i / 64] |= uint64_t{1} << (i % 64);
    }
}

void ComponentTable::Refresh(ComponentTable* table) {
    for (int32_t i = 0; i < table->slotCount; ++i)
        if (table->slots[i] != nullptr) table->slots[i]->Refresh();
}

void ComponentTable::Tick(ComponentTable* table, WorldEntity* owner) {
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->slotCount; ++i) {
        LogicComponent* component = table->slots[i];
        if (component == nullptr) continue;
        if (component->tableStarted == 0) {
            // Marked before the call, so a Tick entered again from inside Start would not start
            // the component twice.
            component->tableStarted = 1;
            component->Start(owner, 0);
        }
        component->FrameWork();
    }
}

void ComponentTable::LateTick(ComponentTable* table) {
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->slotCount; ++i) {
        LogicComponent* component = table->slots[i];
        // A component put in its slot after this frame's Tick is still unstarted, so its late step
        // waits until a Tick has started it.
        if (component != nullptr && component->tableStarted != 0) component->LateFrameWork();
    }
}

uint64_t TableTargetRecord::GetName(const TableTargetRecord* record, int32_t index) {
    return index == 0 || index == 1 ? record->names[index] : 0;
}

const TableTargetRecord* ComponentTable::FindForTarget(const ComponentTable* table,
                                                       const WorldEntity* target) {
    if (table == nullptr || target == nullptr) return nullptr;
    for (int32_t i = 0; i < table->targetRecordCount; ++i) {
        // The target is known to be non-null here, so a handle that resolves to null can't match.
        if (table->targetRecords[i].target.Resolve() == target) return &table->targetRecords[i];
    }
    return nullptr;
}

bool ComponentTable::AddTargetRecord(ComponentTable* table, const WorldEntity* target, uint64_t name0,
                                     uint64_t name1) {
    // Dropping const is allowed because the table itself came in as non-const.
    auto* record = const_cast<TableTargetRecord*>(FindForTarget(table, target));
    if (record == nullptr) {
        // Only a new target needs room: with four records filed a fifth target is refused, while
        // any of the four can still be replaced.
        if (table->targetRecordCount == kTargetRecordCapacity) return false;
        record = &table->targetRecords[table->targetRecordCount++];
    }
    // A fresh record: nothing of an earlier one (its readiness included) carries over.
    *record = TableTargetRecord{EntityHandle::FromEntity(target), {name0, name1}};
    return true;
}
